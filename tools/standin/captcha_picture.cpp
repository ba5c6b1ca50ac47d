/*
 * Draws a short code as an 85 by 34 RGB picture and returns it as PNG bytes in a string.
 * RenderCaptchaPng fills a light background, scatters speckles, then stamps each character's glyph
 * from the table, scaled three times and shifted a little up or down. One generator seeded by
 * noiseSeed drives both the speckles and the shifts, so the same code and seed give the same
 * picture. libpng then encodes the pixel buffer in two passes.
 */
#include "tools/standin/captcha_picture.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace kavoro {

namespace {

constexpr int kWidth = 85;
constexpr int kHeight = 34;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Each glyph cell becomes a 3 by 3 block of pixels, so a glyph covers 15 by 21 pixels.
constexpr int kScale = 3;

// 5 x 7 glyphs, one string of seven rows each; '#' is ink.
struct Glyph {
  char character;
  std::array<const char*, kGlyphHeight> rows;
};

// Only the characters listed here can be drawn; any other character, lowercase included, makes
// GlyphOf throw.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
};

// Linear search over the table; the first entry with the character wins.
const Glyph& GlyphOf(char character) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.character == character) return glyph;
  }
  throw std::invalid_argument("no glyph for a captcha character");
}

}  // namespace

std::string RenderCaptchaPng(std::string_view code, unsigned noiseSeed) {
  // Three bytes per pixel, row by row, all set to the background value.
  std::vector<std::uint8_t> rgb(kWidth * kHeight * 3, 0xF0);
  std::mt19937 random(noiseSeed);
  for (int i = 0; i < 60; ++i) {  // speckles that do not hide the glyphs
    // A pixel number times three points at its first byte; two speckles may land on the same
    // pixel.
    const int at = static_cast<int>(random() % (kWidth * kHeight)) * 3;
    rgb[at] = rgb[at + 1] = rgb[at + 2] = 0xB0;
  }
  const int advance = (kGlyphWidth + 1) * kScale;
  // Centres the run of glyphs; adding kScale back drops the gap after the last glyph. For four
  // characters, advance is 18 and left is (85 - 72 + 3) / 2 = 8, leaving 8 pixels on either side.
  int left = (kWidth - static_cast<int>(code.size()) * advance + kScale) / 2;
  const int top = (kHeight - kGlyphHeight * kScale) / 2;
  for (char character : code) {
    const Glyph& glyph = GlyphOf(character);
    // A shift of -2 to 2 rows, drawn after all the speckles.
    const int rise = static_cast<int>(random() % 5) - 2;
    for (int row = 0; row < kGlyphHeight * kScale; ++row) {
      for (int column = 0; column < kGlyphWidth * kScale; ++column) {
        // Dividing by kScale finds the glyph cell this pixel belongs to.
        if (glyph.rows[row / kScale][column / kScale] != '#') continue;
        const int y = top + rise + row;
        const int x = left + column;
        // Pixels outside the picture are dropped, so a code too long for the width is clipped.
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
        std::uint8_t* pixel = &rgb[(y * kWidth + x) * 3];
        pixel[0] = 0x20;
        pixel[1] = 0x30;
        pixel[2] = 0x80;
      }
    }
    left += advance;
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  // With no buffer, this call only reports the size the PNG needs.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot size the captcha PNG");
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot write the captcha PNG");
  }
  // The second call leaves in size the number of bytes it wrote.
  png.resize(size);
  return png;
}

}  // namespace kavoro

// Writes a small seed corpus for each fuzz target into the folder given:
// pictures made with the test writers, one of each kind the decoders take.
// Given the picture corpus's folder too, it also writes JPEG forms of its
// small pictures, since the corpus holds a single JPEG. scripts/fuzz.sh
// adds the corpus's other files beside them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/picture/picture.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

// Pixels as 0xAARRGGBB, row by row: alpha 0x80, red 16 per column, green 16 per row, blue 0x40;
// x=2, y=1 gives 0x80201040.
std::vector<std::uint32_t> Gradient(int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(0x80000000u | static_cast<std::uint32_t>(x * 16) << 16 | static_cast<std::uint32_t>(y * 16) << 8 | 0x40);
    }
  }
  return pixels;
}

// Keys are paths below the output folder, as "kind/file", whose folder part picks the target the
// seed feeds.
std::map<std::string, ByteVector> Seeds() {
  const auto gradient = Gradient(8, 8);
  std::map<std::string, ByteVector> seeds;
  // At 24 bits, a row of two pixels is 6 bytes padded to 8, so 16 bytes fill both rows.
  seeds["bmp/rgb24.bmp"] = MakeBmp({.width = 2, .height = 2, .pixels = ByteVector(16, 0x7F)});
  // Three 4-bit pixels need 2 bytes, padded to 4 per row; the palette holds two 4-byte entries, as
  // coloursUsed says.
  seeds["bmp/pal4.bmp"] = MakeBmp({.width = 3, .height = 2, .bitCount = 4, .coloursUsed = 2,
                                   .palette = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}, .pixels = {0x01, 0x10, 0, 0, 0x11, 0, 0, 0}});
  // RLE8 codes in turn: a run of three of index 1, end of line, three literal bytes plus a pad
  // byte, a move one to the right, end of picture.
  seeds["bmp/rle8.bmp"] = MakeBmp({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .coloursUsed = 2,
                                   .palette = {0, 0, 0, 0, 0, 0, 0xFF, 0},
                                   .pixels = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 1, 0, 0, 1}});
  // A run of four pixels alternating 1 and 0, end of line, four literal pixels in two bytes, end
  // of picture.
  seeds["bmp/rle4.bmp"] = MakeBmp({.width = 4, .height = 2, .bitCount = 4, .compression = 2, .coloursUsed = 2,
                                   .palette = {0, 0, 0, 0, 0, 0, 0xFF, 0}, .pixels = {4, 0x10, 0, 0, 0, 4, 0x11, 0x01, 0, 1}});
  // The masks, low byte first, are 0xF800, 0x07E0 and 0x001F, a 5-6-5 layout; pixel 0xF81F is full
  // red plus blue, 0x07E0 full green.
  seeds["bmp/bitfields16.bmp"] = MakeBmp({.width = 2, .height = 1, .bitCount = 16, .compression = 3,
                                          .masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                                          .pixels = {0x1F, 0xF8, 0xE0, 0x07}});
  // Type 1 here and type 2 for png.cur below go with the .ico and .cur names, so both kinds are
  // seeded.
  seeds["icon/bmp.ico"] = MakeIcon(1, {{MakeIconBmp({.width = 2, .height = 2, .pixels = ByteVector(16, 0x7F)},
                                                    {0x40, 0, 0, 0, 0x80, 0, 0, 0})}});
  seeds["icon/png.cur"] = MakeIcon(2, {{MakePng(8, 8, gradient)}});
  // xMax and yMax are inclusive, so the picture is 4 by 2; the bytes give three 1s, a literal 2
  // and four 3s, 8 bytes for two rows.
  seeds["pcx/pal8.pcx"] = MakePcx({.xMax = 3, .yMax = 1, .bytesPerLine = 4, .data = {0xC3, 1, 2, 0xC4, 3},
                                   .palette = std::vector<std::uint32_t>{0, 0xFF0000, 0x00FF00, 0x0000FF}});
  // Ten one-bit pixels need 2 bytes a row; a run of two 0xA5 and the literals 0x0F and 0x00 give
  // both rows.
  seeds["pcx/mono.pcx"] = MakePcx({.version = 3, .bitsPerPixel = 1, .xMax = 9, .yMax = 1, .data = {0xC2, 0xA5, 0x0F, 0x00}});
  // The frames use GIF disposals 1, 2 and 3, and the second is offset, interlaced, with its own
  // palette and a transparent index.
  GifFields gif{.width = 4, .height = 3, .globalPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}};
  gif.images.push_back({.width = 4, .height = 3, .indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 1, 1}, .disposal = 1, .delay = 5});
  gif.images.push_back({.left = 1, .top = 1, .width = 2, .height = 2, .indices = {2, 0, 0, 2},
                        .localPalette = {0, 0x808080}, .interlaced = true, .disposal = 2, .transparentIndex = 0});
  gif.images.push_back({.width = 2, .height = 1, .indices = {3, 3}, .disposal = 3});
  seeds["gif/animation.gif"] = MakeGif(gif);
  seeds["jpeg/baseline.jpg"] = MakeJpeg(8, 8, gradient, 80);
  // After quality come the components, 3 here, 1 for grey and 4 for CMYK below, then whether the
  // file is progressive.
  seeds["jpeg/progressive.jpg"] = MakeJpeg(8, 8, gradient, 80, 3, true);
  seeds["jpeg/grey.jpg"] = MakeJpeg(8, 8, gradient, 80, 1);
  seeds["png/rgba.png"] = MakePng(8, 8, gradient);
  // Bytes after the end, as servers append them.
  for (const auto& [name, strayName] : {std::pair{"png/rgba.png", "png/rgba-stray.png"},
                                        std::pair{"jpeg/baseline.jpg", "jpeg/baseline-stray.jpg"},
                                        std::pair{"gif/animation.gif", "gif/animation-stray.gif"},
                                        std::pair{"pcx/pal8.pcx", "pcx/pal8-stray.pcx"}}) {
    // A copy, so the clean seed stays under its own name.
    ByteVector stray = seeds[name];
    AppendText(stray, "\r\n<!-- served in 0.0214 s -->\r\n");
    seeds[strayName] = std::move(stray);
  }
  // Sizes that leave partial blocks at the right and bottom edges.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{17, 9}, std::pair{9, 33}}) {
    // 17x9 leaves one column past two 8-pixel blocks and one row past one; 1x1 is all partial.
    const auto pixels = Gradient(width, height);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    seeds["jpeg/" + size + ".jpg"] = MakeJpeg(width, height, pixels, 75);
    seeds["jpeg/" + size + "-cmyk.jpg"] = MakeJpeg(width, height, pixels, 75, 4);
  }
  return seeds;
}

// A decoded first frame as 0xRRGGBB over white.
std::vector<std::uint32_t> OverWhite(const PictureFrame& frame) {
  std::vector<std::uint32_t> pixels;
  pixels.reserve(frame.pixels.size());
  for (std::uint32_t pixel : frame.pixels) {
    const std::uint32_t alpha = pixel >> 24;
    std::uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const std::uint32_t channel = (pixel >> shift) & 0xFF;
      // With alpha 0x80, a channel of 0x20 gives (32*128 + 255*127)/255 = 143; alpha 255 keeps the
      // channel, alpha 0 gives 255.
      rgb |= (channel * alpha + 255 * (255 - alpha)) / 255 << shift;
    }
    pixels.push_back(rgb);
  }
  return pixels;
}

// JPEG forms (baseline, progressive, grey) of the corpus's pictures of at
// most 48 pixels a side, a few of each folder so that the seeds stay small.
void AddJpegForms(const std::filesystem::path& corpus, std::map<std::string, ByteVector>& seeds) {
  constexpr int kMaxSide = 48;
  constexpr int kPerFolder = 4;
  std::map<std::filesystem::path, int> taken;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.file_size() <= 16384) files.push_back(entry.path());
  }
  // Sorting makes the few files taken from each folder the same on every run.
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    // taken counts only pictures that decoded, so each folder gives at most four even when some
    // files fail.
    if (file.string().ends_with(".rgba.png") || taken[file.parent_path()] >= kPerFolder) continue;
    std::ifstream in(file, std::ios::binary);
    const ByteVector bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = DecodePicture(bytes.data(), bytes.size(), {.side = kMaxSide});
    if (!picture) continue;
    const PictureFrame& frame = picture->frames.front();
    const auto pixels = OverWhite(frame);
    // count is read before the increment: the third picture taken from folder gif gets 2, and the
    // names jpeg/gif-2.jpg and jpeg/gif-2-grey.jpg.
    const int count = taken[file.parent_path()]++;
    const std::string name = "jpeg/" + file.parent_path().filename().string() + "-" + std::to_string(count);
    // Quality runs 40, 55, 70, 85; the colour form is progressive on odd counts and the grey on
    // even, so each picture gives both kinds.
    const int quality = 40 + 15 * count;
    seeds[name + ".jpg"] = MakeJpeg(frame.width, frame.height, pixels, quality, 3, count % 2 == 1);
    seeds[name + "-grey.jpg"] = MakeJpeg(frame.width, frame.height, pixels, quality, 1, count % 2 == 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER [PICTURE-CORPUS]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  auto seeds = Seeds();
  if (argc == 3) AddJpegForms(argv[2], seeds);
  for (const auto& [name, bytes] : seeds) {
    // Every seed also seeds the target that recognises before decoding.
    for (const std::filesystem::path& path : {folder / name, folder / "recognise" / std::filesystem::path(name).filename()}) {
      // Seeds sharing a file name overwrite each other in recognise/, the later in name order
      // winning.
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
  }
  return 0;
}

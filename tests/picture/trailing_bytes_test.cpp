// Bytes after a picture's end, as servers append them (a line of HTML, the
// file sent twice, padding), change nothing of what is shown; a picture cut
// before its end keeps the outcome it has without them.

#include <functional>
#include <string_view>

#include "gtest/gtest.h"
#include "runtime/picture/picture.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

struct PictureCase {
  const char* name;
  ByteVector bytes;
};

std::vector<std::uint32_t> Gradient(int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 15) << 16 | static_cast<std::uint32_t>(y * 15) << 8 | 0x60);
    }
  }
  return pixels;
}

// Pictures whose ends the decoders find each in its own way: PNG's IEND,
// JPEG's EOI, GIF's trailer, the rows a BMP or icon header announces, a
// BMP's run-length end, a PCX's last line and the palette after it.
std::vector<PictureCase> Pictures() {
  const auto gradient = Gradient(17, 9);
  std::vector<std::uint32_t> translucent = gradient;
  translucent[3] = 0x80112233;
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  GifFields still{.width = 3, .height = 2, .globalPalette = palette};
  still.images.push_back({.width = 3, .height = 2, .indices = {0, 1, 2, 3, 2, 1}});
  GifFields animation = still;
  animation.images.push_back({.left = 1, .width = 2, .indices = {3, 3}, .disposal = 2, .delay = 7});
  const BmpFields bmp{.width = 2, .height = 2, .pixels = {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0, 0}};
  return {
      {"PNG", MakePng(17, 9, translucent)},
      {"JPEG", MakeJpeg(17, 9, gradient, 85)},
      {"progressive JPEG", MakeJpeg(17, 9, gradient, 85, 3, true)},
      {"GIF", MakeGif(still)},
      {"animated GIF", MakeGif(animation)},
      {"BMP", MakeBmp(bmp)},
      {"run-length BMP", MakeBmp({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .coloursUsed = 2,
                                  .palette = {0, 0, 0, 0, 0, 0, 0xFF, 0},
                                  .pixels = {4, 1, 0, 0, 2, 0, 2, 1, 0, 1}})},  // run, end of line, two runs, end
      {"icon holding a BMP", MakeIcon(1, {{MakeIconBmp(bmp, {0x40, 0, 0, 0, 0x80, 0, 0, 0})}})},
      {"cursor holding a PNG", MakeIcon(2, {{MakePng(17, 9, translucent)}})},
      {"PCX with a palette", MakePcx({.xMax = 3, .yMax = 1, .bytesPerLine = 4, .data = {0xC3, 1, 2, 0xC4, 3},
                                      .palette = palette})},
      {"PCX of three planes", MakePcx({.xMax = 1, .planes = 3, .data = {0xC2, 0xFF, 0x80, 0, 0xC2, 0x40}})},
      {"PCX of one bit", MakePcx({.version = 3, .bitsPerPixel = 1, .xMax = 9, .data = {0xA5, 0x0F}})},
  };
}

// As the corpus's stray-bytes/ files end.
constexpr std::string_view kStrayHtml = "\r\n<!-- served in 0.0214 s by node 7; cache: miss -->\r\n<br />\r\n\r\n";
static_assert(kStrayHtml.size() == 64);

// A PNG chunk's length and type: a chunk of 2 GiB.
ByteVector StrayChunkHead() {
  ByteVector bytes = {0x7F, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't'};
  bytes.resize(64, 'x');
  return bytes;
}

struct StrayCase {
  const char* name;
  std::function<ByteVector(const ByteVector& picture)> bytes;
};

const StrayCase kStrays[] = {
    {"64 bytes of HTML", [](const ByteVector&) { return ByteVector(kStrayHtml.begin(), kStrayHtml.end()); }},
    {"64 zero bytes", [](const ByteVector&) { return ByteVector(64, 0); }},
    {"a chunk head claiming 2 GiB", [](const ByteVector&) { return StrayChunkHead(); }},
    {"the picture again", [](const ByteVector& picture) { return picture; }},
};

::testing::AssertionResult Shows(const std::optional<Picture>& decoded, const Picture& expected) {
  if (!decoded) return ::testing::AssertionFailure() << "refused";
  const Picture& shown = *decoded;
  if (shown.format != expected.format) return ::testing::AssertionFailure() << "another format";
  if (shown.frames.size() != expected.frames.size()) {
    return ::testing::AssertionFailure() << shown.frames.size() << " frames, not " << expected.frames.size();
  }
  for (std::size_t i = 0; i < expected.frames.size(); ++i) {
    const PictureFrame& a = shown.frames[i];
    const PictureFrame& b = expected.frames[i];
    if (a.width != b.width || a.height != b.height || a.delayHundredths != b.delayHundredths || a.pixels != b.pixels) {
      return ::testing::AssertionFailure() << "frame " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TrailingBytes, AfterAPicturesEndChangeNothing) {
  for (const PictureCase& picture : Pictures()) {
    SCOPED_TRACE(picture.name);
    const auto expected = DecodePicture(picture.bytes.data(), picture.bytes.size());
    ASSERT_TRUE(expected.has_value());
    for (const StrayCase& stray : kStrays) {
      SCOPED_TRACE(stray.name);
      ByteVector bytes = picture.bytes;
      const ByteVector extra = stray.bytes(picture.bytes);
      bytes.insert(bytes.end(), extra.begin(), extra.end());
      EXPECT_TRUE(Shows(DecodePicture(bytes.data(), bytes.size()), *expected));
    }
  }
}

}  // namespace

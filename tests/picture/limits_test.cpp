// A caller's narrower size limits reach every decoder: a picture beyond them
// is refused, one that fits them exactly is decoded.

#include <string>

#include "gtest/gtest.h"
#include "runtime/picture/picture.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

// 6 x 4 = 24 pixels. The limits below are set just at and just under these figures.
constexpr int kWidth = 6;
constexpr int kHeight = 4;

ByteVector BmpPixels() {
  // 24-bit rows of 18 bytes, padded to 20.
  return ByteVector(20 * kHeight, 0x80);
}

struct Case {
  const char* what;
  ByteVector bytes;
};

std::vector<Case> PicturesOfEveryFormat() {
  // Every format draws one colour; only the size matters to the limits.
  const std::vector<std::uint32_t> pixels(kWidth * kHeight, 0xFF336699);
  const BmpFields bmp{.width = kWidth, .height = kHeight, .pixels = BmpPixels()};
  // A full palette of 256 entries gives every index a colour.
  const std::vector<std::uint32_t> palette(256, 0x336699);
  return {
      {"BMP", MakeBmp(bmp)},
      {"PNG", MakePng(kWidth, kHeight, pixels)},
      {"JPEG", MakeJpeg(kWidth, kHeight, pixels, 90)},
      {"icon holding a PNG", MakeIcon(1, {{.image = MakePng(kWidth, kHeight, pixels)}})},
      {"cursor holding a BMP", MakeIcon(2, {{.image = MakeIconBmp(bmp, ByteVector(4 * kHeight, 0))}})},
      {"GIF", MakeGif({.width = kWidth, .height = kHeight, .globalPalette = {0x336699, 0},
                       .images = {{.width = kWidth, .height = kHeight, .indices = std::vector<std::uint8_t>(24, 0)}}})},
      {"PCX", MakePcx({.xMax = kWidth - 1, .yMax = kHeight - 1, .bytesPerLine = kWidth,
                       .data = ByteVector(kWidth * kHeight, 0x01), .palette = palette})},
  };
}

std::optional<Picture> Decode(const ByteVector& bytes, const PictureLimits& limits) {
  return DecodePicture(bytes.data(), bytes.size(), limits);
}

TEST(PictureLimitsTest, EveryDecoderKeepsToTheCallersLimits) {
  const struct {
    PictureLimits limits;
    bool decoded;
  } limits[] = {
      {{}, true},
      {{.side = kWidth, .pixels = kWidth * kHeight}, true},
      {{.side = kWidth - 1}, false},
      {{.side = kWidth, .pixels = kWidth * kHeight - 1}, false},
  };
  for (const Case& c : PicturesOfEveryFormat()) {
    // Every format is checked against every limit.
    for (const auto& [limit, decoded] : limits) {
      SCOPED_TRACE(std::string(c.what) + ", side " + std::to_string(limit.side) + ", pixels " +
                   std::to_string(limit.pixels));
      const auto picture = Decode(c.bytes, limit);
      ASSERT_EQ(picture.has_value(), decoded);
      if (!decoded) continue;
      EXPECT_EQ(picture->frames.at(0).width, kWidth);
      EXPECT_EQ(picture->frames.at(0).height, kHeight);
    }
  }
}

// An image may be larger than the screen it is drawn on; it counts by itself.
TEST(PictureLimitsTest, AGifImageBeyondTheLimitsIsRefusedOnASmallScreen) {
  // The screen is 2x2, but the image is 6x4.
  const ByteVector gif = MakeGif({.width = 2, .height = 2, .globalPalette = {0x336699, 0},
                                  .images = {{.width = kWidth, .height = kHeight,
                                              .indices = std::vector<std::uint8_t>(kWidth * kHeight, 0)}}});
  // 24 pixels pass and 23 do not, so the image's own area is counted, not the screen's 4.
  EXPECT_TRUE(Decode(gif, {.side = kWidth, .pixels = kWidth * kHeight}).has_value());
  EXPECT_FALSE(Decode(gif, {.side = kWidth, .pixels = kWidth * kHeight - 1}).has_value());
}

// Each frame of an animation is a whole screen, so the frames count together
// against the caller's pixel limit; the first frame always stays.
TEST(PictureLimitsTest, AnAnimationsFramesCountTogether) {
  // Each frame is the 10x10 screen, 100 pixels, though every image is 1x1.
  GifFields fields{.width = 10, .height = 10, .globalPalette = {0x336699, 0}};
  for (int i = 0; i < 5; ++i) fields.images.push_back({.width = 1, .height = 1, .indices = {0}});
  const ByteVector gif = MakeGif(fields);
  const struct {
    PictureLimits limits;
    std::size_t frames;  // 0: refused
  } cases[] = {
      {{}, 5},
      {{.pixels = 500}, 5},
      {{.pixels = 499}, 4},
      {{.pixels = 250}, 2},
      {{.pixels = 100}, 1},
      {{.pixels = 99}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pixels " + std::to_string(c.limits.pixels));
    const auto picture = Decode(gif, c.limits);
    EXPECT_EQ(picture ? picture->frames.size() : 0, c.frames);
  }
}

// A caller cannot widen the general limits.
TEST(PictureLimitsTest, WiderLimitsThanTheGeneralOnesChangeNothing) {
  // The PNG is one pixel wider than the general side limit.
  const ByteVector png = MakePng(kMaxPictureSide + 1, 1, std::vector<std::uint32_t>(kMaxPictureSide + 1, 0xFF000000));
  // Doubled side and quadrupled pixel limits still refuse it, because the general limits bound
  // whatever a caller asks for.
  EXPECT_FALSE(Decode(png, {.side = 2 * kMaxPictureSide, .pixels = 4 * kMaxPicturePixels}).has_value());
}

}  // namespace

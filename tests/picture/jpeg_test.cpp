// JPEG through libjpeg: pictures encoded here from a known image come back
// close to it (the coding is lossy, so the measure is the mean error).

#include <cmath>
#include <cstdlib>

#include "gtest/gtest.h"
#include "runtime/picture/picture.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Smooth colour ramps with one sharp edge: what JPEG codes well and badly.
std::vector<std::uint32_t> KnownImage() {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Red rises across the width and green down the height, each from 0 to 255: x = 63 gives 255
      // and x = 32 gives 129.
      const std::uint32_t red = static_cast<std::uint32_t>(x * 255 / (kWidth - 1));
      const std::uint32_t green = static_cast<std::uint32_t>(y * 255 / (kHeight - 1));
      // Blue jumps from 40 to 200 at x = 32. This is the sharp edge.
      const std::uint32_t blue = x < kWidth / 2 ? 40 : 200;
      pixels.push_back(0xFF000000u | red << 16 | green << 8 | blue);
    }
  }
  return pixels;
}

std::uint32_t Grey(std::uint32_t pixel) {
  // The grey level is the mean of the three channels, written to all three; for example (255, 0,
  // 0) gives 85. A pixel that is already grey maps to itself, which the grey check below relies
  // on.
  const std::uint32_t level = ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3;
  return 0xFF000000u | level * 0x010101u;
}

// Mean absolute difference per colour channel over the first `rows` rows.
double MeanError(const PictureFrame& frame, const std::vector<std::uint32_t>& expected, int rows) {
  double total = 0;
  // Pixels are stored row by row, so the first rows * kWidth pixels are exactly those rows.
  const std::size_t count = static_cast<std::size_t>(rows) * kWidth;
  for (std::size_t i = 0; i < count; ++i) {
    for (int shift : {16, 8, 0}) {
      total += std::abs(static_cast<int>(frame.pixels[i] >> shift & 0xFF) - static_cast<int>(expected[i] >> shift & 0xFF));
    }
  }
  // The sum covers three channels per pixel, so the result is the mean error per channel on the
  // 0..255 scale.
  return total / (count * 3);
}

struct JpegCase {
  const char* name;
  int components;
  bool progressive;
};

TEST(JpegDecoder, DecodesColourAndGreyCloseToTheKnownImage) {
  const auto image = KnownImage();
  std::vector<std::uint32_t> grey;
  for (std::uint32_t pixel : image) grey.push_back(Grey(pixel));
  // Progressive coding and one-component grey go through other decoding paths than baseline
  // colour.
  const JpegCase cases[] = {{"colour", 3, false}, {"progressive colour", 3, true}, {"grey", 1, false}};
  for (const JpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer takes the grey level from the red channel.
    const auto& source = c.components == 1 ? grey : image;
    // At quality 95 the error stays small enough for the 2.0 bound below.
    const ByteVector jpeg = MakeJpeg(kWidth, kHeight, source, 95, c.components, c.progressive);
    ASSERT_EQ(RecognisePicture(jpeg.data(), jpeg.size()), PictureFormat::Jpeg);
    auto picture = DecodePicture(jpeg.data(), jpeg.size());
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->frames.size(), 1u);
    const PictureFrame& frame = picture->frames[0];
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_LT(MeanError(frame, source, kHeight), 2.0);
    for (std::uint32_t pixel : frame.pixels) {
      // JPEG carries no alpha, so every decoded pixel must be opaque.
      ASSERT_EQ(pixel >> 24, 0xFFu);
      if (c.components == 1) {
        // A grey picture must come back with all three channels equal, and Grey leaves such a
        // pixel unchanged.
        ASSERT_EQ(pixel, Grey(pixel));
      }
    }
  }
}

TEST(JpegDecoder, RefusesCmyk) {
  // Four components make MakeJpeg write a CMYK picture. It is still recognised as JPEG but must be
  // refused.
  const ByteVector jpeg = MakeJpeg(kWidth, kHeight, KnownImage(), 90, 4);
  EXPECT_EQ(RecognisePicture(jpeg.data(), jpeg.size()), PictureFormat::Jpeg);
  EXPECT_FALSE(DecodePicture(jpeg.data(), jpeg.size()).has_value());
}

TEST(JpegDecoder, ShowsTheRowsThatACutPictureStillHas) {
  const auto image = KnownImage();
  ByteVector jpeg = MakeJpeg(kWidth, kHeight, image, 95);
  // Only the first three quarters of the file are kept.
  jpeg.resize(jpeg.size() * 3 / 4);
  auto picture = DecodePicture(jpeg.data(), jpeg.size());
  ASSERT_TRUE(picture.has_value());
  // Only the first quarter of the rows (12 of 48) is compared, since those rows are expected to be
  // decoded from what is left.
  EXPECT_LT(MeanError(picture->frames[0], image, kHeight / 4), 2.0);
}

}  // namespace

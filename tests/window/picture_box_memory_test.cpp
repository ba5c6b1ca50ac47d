// A tiny animation whose frames would each be a whole, huge screen: what the
// picture box takes of it stays within its pixel limit, counted in the
// memory the process really used. A binary of its own, so that its peak is
// this decode's.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/window/picture_box.h"
#include "tests/picture/picture_writers.h"

namespace {

std::int64_t PeakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::int64_t{usage.ru_maxrss} * 1024;
}

TEST(PictureBoxMemoryTest, FourOnePixelFramesOnTheLargestScreenCostOneScreen) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory counts in the peak";
#endif
  const int side = kPictureBoxLimits.side;
  GifFields fields{.width = side, .height = side, .globalPalette = {0x336699, 0}};
  for (int i = 0; i < 4; ++i) fields.images.push_back({.left = i, .indices = {0}, .minCodeSize = 2});
  const ByteVector gif = MakeGif(fields);
  ASSERT_LT(gif.size(), 160u);

  const std::int64_t before = PeakBytes();
  auto decoded = DecodePicture(gif.data(), gif.size(), kPictureBoxLimits);
  ASSERT_TRUE(decoded.has_value());
  std::int64_t framePixels = 0;
  for (const PictureFrame& frame : decoded->frames) framePixels += std::int64_t{frame.width} * frame.height;
  EXPECT_LE(framePixels, kPictureBoxLimits.pixels);
  const auto shown = ToScreenPicture(std::move(*decoded));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->frames.size(), 1u);

  // The frames at the limit, 64 MiB, and as much again for what decoding
  // and the conversion hold for a while; four whole frames took 256 MiB.
  const std::int64_t limitBytes = kPictureBoxLimits.pixels * 4;
  EXPECT_LT(PeakBytes() - before, 2 * limitBytes);
}

}  // namespace

// Animations composed on the logical screen, built here image by image.

#include "gtest/gtest.h"
#include "runtime/picture/gif_decoder.h"
#include "tests/picture/picture_writers.h"

using namespace kavoro;

namespace {

// Colours are ARGB words, with alpha in the top byte and then red, green and blue. kClear is what
// a screen pixel holds where no image has drawn.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kClear = 0;

// Entries are 0xRRGGBB with no alpha: index 0 is red, 1 green, 2 blue and 3 white. A decoded pixel
// is its entry with 0xFF alpha added.
const std::vector<std::uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// The default GifLimits{} leaves the decoder's own limits in force.
std::optional<Picture> Decode(const ByteVector& bytes, const GifLimits& limits = {}) {
  return DecodeGif(ByteSpan(bytes), limits);
}

TEST(GifDecoder, ComposesEachFrameByTheDisposalOfTheOnesBefore) {
  GifFields gif{.width = 3, .height = 1, .globalPalette = kPalette};
  // Kept: the next frame draws over it.
  gif.images.push_back({.width = 3, .indices = {0, 0, 0}, .disposal = 1, .delay = 5});
  // Restored to the background (transparent) after it shows.
  gif.images.push_back({.left = 1, .width = 2, .indices = {1, 1}, .disposal = 2, .delay = 6});
  // Its transparent pixel shows what is under it; restored to the previous
  // screen after it shows.
  gif.images.push_back({.width = 2, .indices = {2, 3}, .disposal = 3, .transparentIndex = 3});
  // No graphic control at all.
  gif.images.push_back({.left = 2, .width = 1, .indices = {3}, .graphicControl = false});

  // Every frame is the whole 3x1 screen after one more image is drawn, so each expected row
  // depends on how the images before it were disposed of.
  auto picture = Decode(MakeGif(gif));
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(picture->IsAnimation());
  // Frame 1 draws green over x1..x2 of the red row. Its disposal 2 clears x1..x2, so frame 2
  // starts from {red, clear, clear}, draws blue at x0 and lets index 3 show the clear pixel under
  // x1. Disposal 3 then brings back {red, clear, clear}, and frame 3 draws white at x2.
  const std::vector<std::vector<std::uint32_t>> expected = {
      {kRed, kRed, kRed}, {kRed, kGreen, kGreen}, {kBlue, kClear, kClear}, {kRed, kClear, kWhite}};
  // The last two images set no delay in their fields, so they come back with the default delay.
  const std::vector<int> delays = {5, 6, kDefaultFrameDelayHundredths, kDefaultFrameDelayHundredths};
  ASSERT_EQ(picture->frames.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    // Each frame has the screen's size, not the size of its image.
    EXPECT_EQ(picture->frames[i].width, 3);
    EXPECT_EQ(picture->frames[i].height, 1);
    EXPECT_EQ(picture->frames[i].pixels, expected[i]);
    EXPECT_EQ(picture->frames[i].delayHundredths, delays[i]);
  }
}

TEST(GifDecoder, PutsInterlacedRowsInTheirPlaces) {
  std::vector<std::uint8_t> rows;
  // Row y holds {y % 4, 3 - y % 4}, so rows differ by their position. Eleven rows reach every
  // interlace pass: rows 0 and 8, row 4, rows 2, 6 and 10, then the odd rows.
  for (int y = 0; y < 11; ++y) rows.insert(rows.end(), {static_cast<std::uint8_t>(y % 4), static_cast<std::uint8_t>(3 - y % 4)});
  GifFields plain{.width = 2, .height = 11, .globalPalette = kPalette};
  plain.images.push_back({.width = 2, .height = 11, .indices = rows});
  // The two files differ only in the interlace flag, so equal pixels mean that each interlaced row
  // was put back at its own place.
  GifFields interlaced = plain;
  interlaced.images[0].interlaced = true;

  auto expected = Decode(MakeGif(plain));
  auto decoded = Decode(MakeGif(interlaced));
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->frames[0].pixels, expected->frames[0].pixels);
  // Row 2 starts at pixel 2 * 2 = 4 and holds index 2, which is blue. This pins one value, so the
  // comparison cannot pass with both decodes wrong in the same way.
  EXPECT_EQ(expected->frames[0].pixels[4], kBlue);  // row 2 starts with index 2
}

TEST(GifDecoder, ClipsImagesToTheScreen) {
  // The screen is 2x2. The first image covers x1..3 and y1..2, so only its top-left index 1
  // (green) lands on the screen, at pixel 3.
  GifFields gif{.width = 2, .height = 2, .globalPalette = kPalette};
  // Sticks out right and below; only its top-left pixel lands on the screen.
  gif.images.push_back({.left = 1, .top = 1, .width = 3, .height = 2, .indices = {1, 2, 2, 2, 2, 2}});
  // Entirely off the screen: a frame that adds nothing.
  gif.images.push_back({.left = 5, .top = 0, .width = 1, .height = 1, .indices = {0}});

  auto picture = Decode(MakeGif(gif));
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->frames.size(), 2u);
  // The second frame repeats the first: the off-screen image draws nothing, and the first image
  // stays on the screen.
  const std::vector<std::uint32_t> expected = {kClear, kClear, kClear, kGreen};
  EXPECT_EQ(picture->frames[0].pixels, expected);
  EXPECT_EQ(picture->frames[1].pixels, expected);
}

TEST(GifDecoder, KeepsTheFramesBeforeAnImageItCannotDraw) {
  GifFields gif{.width = 1, .height = 1};
  gif.images.push_back({.indices = {0}, .localPalette = {0xFF0000}});
  // This image has no local palette and the file has no global one, so decoding stops here. The
  // red frame before it is kept and the green image after it is never reached.
  gif.images.push_back({.indices = {0}});  // no palette anywhere
  gif.images.push_back({.indices = {0}, .localPalette = {0x00FF00}});

  auto picture = Decode(MakeGif(gif));
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->frames.size(), 1u);
  EXPECT_EQ(picture->frames[0].pixels[0], kRed);

  // Without the red image, the image with no palette comes first, and there is no frame left to
  // return.
  gif.images.erase(gif.images.begin());
  EXPECT_FALSE(Decode(MakeGif(gif)).has_value());
}

TEST(GifDecoder, DecodesLongRunsThroughAFullCodeTable) {
  // Enough varied pixels to fill the 4096-entry table several times over,
  // then a long run that makes long strings.
  GifFields gif{.width = 300, .height = 200, .globalPalette = kPalette};
  // The image has 300 * 200 = 60000 pixels.
  std::vector<std::uint8_t> indices(300 * 200);
  // The first 40000 indices follow (i * 7 + i / 13) % 4, which varies the strings that go into the
  // table; for example i = 13 gives (91 + 1) % 4 = 0. The last 20000 are all index 1.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i < 40000 ? (i * 7 + i / 13) % 4 : 1;
  gif.images.push_back({.width = 300, .height = 200, .indices = indices});

  auto picture = Decode(MakeGif(gif));
  ASSERT_TRUE(picture.has_value());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Each pixel must be its palette entry made opaque, with none lost at the points where the
    // code table fills.
    ASSERT_EQ(picture->frames[0].pixels[i], 0xFF000000u | kPalette[indices[i]]) << "pixel " << i;
  }
}

// One limit under test, with the sides of a square screen and of each square image. The file
// always holds five images.
struct LimitCase {
  const char* name;
  GifLimits limits;
  int screenSide;
  int imageSide;
  std::size_t expectedFrames;  // 0: rejected
};

TEST(GifDecoder, EndsTheAnimationAtItsLimits) {
  // Traced: 3 of the 5 frames are kept. At 100 pixels a frame, 200 fits in 250 and 300 does not. A
  // first frame of 100 stays even under a limit of 10. 10x10 images count 100 each, so two fit in
  // 250. A first image of 100 over a limit of 99 refuses the whole file.
  const LimitCase cases[] = {
      {"frame count", {.frames = 3}, 1, 1, 3},
      // 100 pixels a frame: the first two fit in 250.
      {"pixels of all frames", {.framePixels = 250}, 10, 1, 2},
      {"the first frame is kept whatever its size", {.framePixels = 10}, 10, 1, 1},
      // Images of 100 pixels on a 1-pixel screen.
      {"pixels of all images", {.imagePixels = 250}, 1, 10, 2},
      {"a first image beyond the limit", {.imagePixels = 99}, 1, 10, 0},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    GifFields gif{.width = c.screenSide, .height = c.screenSide, .globalPalette = kPalette};
    const std::size_t area = static_cast<std::size_t>(c.imageSide) * c.imageSide;
    // With five images, the limit under test ends the animation before the input runs out.
    for (int i = 0; i < 5; ++i) {
      gif.images.push_back({.width = c.imageSide, .height = c.imageSide, .indices = std::vector<std::uint8_t>(area, 1)});
    }
    auto picture = Decode(MakeGif(gif), c.limits);
    // A refused file counts as zero frames.
    EXPECT_EQ(picture ? picture->frames.size() : 0, c.expectedFrames);
  }
}

TEST(GifDecoder, ByDefaultKeepsAThousandFrames) {
  GifFields gif{.width = 1, .height = 1, .globalPalette = kPalette};
  // 1005 one-pixel images, each of index 2.
  gif.images.assign(1005, GifImageFields{.indices = {2}});
  const ByteVector bytes = MakeGif(gif);
  // DecodePicture with no limits given applies its defaults, which cut the animation at 1000
  // frames.
  auto picture = DecodePicture(bytes.data(), bytes.size());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->frames.size(), 1000u);
}

}  // namespace

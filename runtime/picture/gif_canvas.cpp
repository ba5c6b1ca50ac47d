/*
 * Draws a decoded GIF image's palette indices onto the screen frame and clears its area for
 * disposal, clipping both to the screen's right and bottom edges. Rows are taken in data order and
 * placed at image rows either directly or through the four interlace passes; an image with fewer
 * indices than its area draws only the rows and pixels it has.
 */
#include "runtime/picture/gif_canvas.h"

#include <algorithm>

namespace kavoro {

namespace {

// The part of the image's row that falls on the screen, as a count of
// pixels from its left edge.
int VisibleWidth(const GifImage& image, const PictureFrame& screen) {
  // Example: screen width 100 with image left 90 and width 20 gives 10 visible pixels.
  return image.left >= screen.width ? 0 : std::min(image.width, screen.width - image.left);
}

void DrawRow(const GifImage& image, std::size_t streamRow, int y, int visibleWidth, PictureFrame& screen) {
  const int screenY = image.top + y;
  if (screenY >= screen.height) return;
  const std::size_t start = streamRow * static_cast<std::size_t>(image.width);
  // start stays below the size because DrawGifImage stops at the row count rounded up; with width
  // 10 and 25 indices, row 2 draws at most 5 pixels.
  const std::size_t count = std::min<std::size_t>(visibleWidth, image.indices.size() - start);
  const std::uint8_t* src = image.indices.data() + start;
  std::uint32_t* dst = screen.pixels.data() + static_cast<std::size_t>(screenY) * screen.width + image.left;
  const GifPalette& palette = *image.palette;
  if (image.transparentIndex < 0) {
    for (std::size_t x = 0; x < count; ++x) dst[x] = palette[src[x]];
    return;
  }
  const std::uint8_t transparent = static_cast<std::uint8_t>(image.transparentIndex);
  for (std::size_t x = 0; x < count; ++x) {
    if (src[x] != transparent) dst[x] = palette[src[x]];
  }
}

}  // namespace

void DrawGifImage(const GifImage& image, PictureFrame& screen) {
  const int visibleWidth = VisibleWidth(image, screen);
  // A zero width would divide by zero in the row count below.
  if (visibleWidth <= 0 || image.top >= screen.height || image.width == 0) return;
  const std::size_t rows = (image.indices.size() + image.width - 1) / image.width;
  if (!image.interlaced) {
    for (std::size_t row = 0; row < rows; ++row) DrawRow(image, row, static_cast<int>(row), visibleWidth, screen);
    return;
  }
  // Interlaced rows come in four passes: every 8th row from 0, every 8th
  // from 4, every 4th from 2, every 2nd from 1.
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  std::size_t row = 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Both bounds are needed: an image cut short stops when its decoded rows run out.
    for (int y = kStart[pass]; y < image.height && row < rows; y += kStep[pass], ++row) {
      DrawRow(image, row, y, visibleWidth, screen);
    }
  }
}

void ClearGifImageArea(const GifImage& image, PictureFrame& screen) {
  const int visibleWidth = VisibleWidth(image, screen);
  if (visibleWidth <= 0) return;
  const int bottom = std::min(screen.height, image.top + image.height);
  for (int y = image.top; y < bottom; ++y) {
    std::uint32_t* dst = screen.pixels.data() + static_cast<std::size_t>(y) * screen.width + image.left;
    // Cleared pixels are 0, the value the screen starts with.
    std::fill(dst, dst + visibleWidth, 0u);
  }
}

}  // namespace kavoro

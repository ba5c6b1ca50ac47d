/*
 * Checks picture sizes against the caller's limits capped by the global maxima, allocates frames
 * of an allowed size, and does size arithmetic that reports overflow instead of wrapping.
 */
#include "runtime/picture/frame_allocation.h"

#include <algorithm>
#include <utility>

namespace kavoro {

bool PictureSizeAllowed(std::int64_t width, std::int64_t height, const PictureLimits& limits) {
  const std::int64_t side = std::min<std::int64_t>(limits.side, kMaxPictureSide);
  const std::int64_t pixels = std::min(limits.pixels, kMaxPicturePixels);
  // The product is reached only once both sides are positive and within the side limit.
  return width > 0 && height > 0 && width <= side && height <= side && width * height <= pixels;
}

std::optional<PictureFrame> NewPictureFrame(std::int64_t width, std::int64_t height, std::uint32_t fill,
                                            const PictureLimits& limits) {
  if (!PictureSizeAllowed(width, height, limits)) return std::nullopt;
  PictureFrame frame;
  frame.width = static_cast<int>(width);
  frame.height = static_cast<int>(height);
  // Every pixel starts as fill, which is 0 unless the caller gives one.
  frame.pixels.assign(static_cast<std::size_t>(width * height), fill);
  return frame;
}

std::optional<std::size_t> CheckedMultiply(std::size_t a, std::size_t b) {
  std::size_t product;
  // The builtin returns true on overflow, which becomes nullopt.
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

std::optional<std::size_t> CheckedAdd(std::size_t a, std::size_t b) {
  std::size_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

Picture StillPicture(PictureFormat format, PictureFrame frame) {
  Picture picture;
  picture.format = format;
  picture.frames.push_back(std::move(frame));
  return picture;
}

}  // namespace kavoro

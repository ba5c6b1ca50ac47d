#pragma once
// GIF87a and GIF89a pictures. Every image of the file becomes one frame:
// the logical screen as it shows after drawing that image over what the
// images before it left there (by their disposal methods), with its delay.
// The screen starts transparent; restoring the background makes the
// image's area transparent again.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runtime/picture/byte_reader.h"
#include "runtime/picture/picture.h"

namespace kavoro {

// Bounds on what a hostile animation can cost. Frames past them are
// dropped and the animation ends with the frames before.
struct GifLimits {
  // The logical screen, and each image on it.
  PictureLimits size{};
  std::size_t frames = 1000;
  // Pixels of all frames together (each the whole screen): 256 MiB. The
  // first frame is always kept.
  std::int64_t framePixels = kMaxPicturePixels;
  // Pixels decoded from all images together, since an image may be far
  // larger than the screen it is drawn on. One image may have no more than
  // size.pixels.
  std::int64_t imagePixels = 4 * kMaxPicturePixels;
};

// The limits of an animation decoded for a caller's PictureLimits: the
// caller's pixel limit counts all frames together, since each frame is a
// whole screen, and the images drawn may hold four times as many pixels.
GifLimits GifLimitsWithin(const PictureLimits& limits);

std::optional<Picture> DecodeGif(ByteSpan bytes, const GifLimits& limits = {});

}  // namespace kavoro

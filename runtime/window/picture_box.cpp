/*
 * Decodes picture-box bytes under the captcha limits and rejects pictures with unusable frames.
 */
#include "runtime/window/picture_box.h"

namespace kavoro {

std::optional<Picture> DecodeForPictureBox(const Bytes& bytes) {
  if (bytes.empty()) return std::nullopt;
  auto picture = DecodePicture(bytes.data(), bytes.size(), kCaptchaLimits);
  if (!picture || picture->frames.empty()) return std::nullopt;
  for (const PictureFrame& frame : picture->frames) {
    // A 4 by 3 frame needs exactly 12 pixels; any bad frame rejects the whole picture.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
      return std::nullopt;
    }
  }
  return picture;
}

}  // namespace kavoro

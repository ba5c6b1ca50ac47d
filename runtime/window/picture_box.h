#pragma once
// What a picture box takes: captchas (kCaptchaLimits).

#include <optional>

#include "runtime/picture/picture.h"
#include "runtime/text/text.h"

namespace kavoro {

// Decodes on the calling thread, so that the window's thread only draws;
// none when the bytes hold no picture the box takes.
std::optional<Picture> DecodeForPictureBox(const Bytes& bytes);

}  // namespace kavoro

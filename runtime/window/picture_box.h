#pragma once
// What a picture box takes: small pictures, captchas above all. Far larger
// ones are refused before their pixels are allocated.

#include <optional>

#include "runtime/picture/picture.h"
#include "runtime/text/text.h"

namespace kavoro {

inline constexpr PictureLimits kPictureBoxLimits{.side = 4096, .pixels = 16LL * 1024 * 1024};

// Decodes on the calling thread, so that the window's thread only draws;
// none when the bytes hold no picture the box takes.
std::optional<Picture> DecodeForPictureBox(const Bytes& bytes);

}  // namespace kavoro

// The GIF decoder: the first frame, then every frame, and the pixels of all
// frames together within their limit.

#include <cstdlib>

#include "fuzz/fuzz_check.h"
#include "runtime/picture/gif_decoder.h"

using namespace kavoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto picture = DecodeGif(ByteSpan(data, size));
  if (!picture) return 0;
  if (picture->frames.empty() || picture->frames.size() > GifLimits{}.frames) std::abort();
  std::int64_t pixels = 0;
  for (const PictureFrame& frame : picture->frames) {
    pixels += std::int64_t{frame.width} * frame.height;
    CheckFrame(frame);
    if (frame.width != picture->frames.front().width || frame.height != picture->frames.front().height ||
        frame.delayHundredths <= 0) {
      std::abort();
    }
  }
  if (picture->frames.size() > 1 && pixels > GifLimits{}.framePixels) std::abort();
  return 0;
}

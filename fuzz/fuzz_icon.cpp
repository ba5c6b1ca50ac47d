// The icon and cursor decoder.

#include "fuzz/fuzz_check.h"
#include "runtime/picture/icon_decoder.h"

using namespace kavoro;

// A refused input passes; any frame returned must pass CheckFrame, or the run aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto frame = DecodeIcon(ByteSpan(data, size))) CheckFrame(*frame);
  return 0;
}

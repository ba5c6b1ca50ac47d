// Text extraction: any text, markers (with or without the spelled-out
// quote), start and letter case; what comes back is empty or a piece of the
// text. Input: text, left marker, right marker, then one byte for the start
// and the case.

#include "fuzz/fuzz_fields.h"
#include "http/text_between.h"

using namespace kavoro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [text, left, right, options] = FuzzFields<4>(data, size);
  const int flags = options.empty() ? 0 : static_cast<unsigned char>(options[0]);
  // Starts from -2 to past the end of most texts.
  const int start = (flags >> 1) - 2;
  const Text found = TextBetween(Text(text), Text(left), Text(right), start, (flags & 1) != 0);
  const std::string_view piece = found.View();
  FuzzCheck(piece.empty() || text.find(piece) != std::string_view::npos);
  return 0;
}

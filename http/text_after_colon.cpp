/*
 * Extracts a header line's value: whatever follows the first colon, trimmed.
 */
#include "http/text_after_colon.h"

namespace kavoro {

Text TextAfterColon(const Text& text) {
  const int colon = FindText(text, ":");
  if (colon == -1) {
    return Text();
  }
  return TrimBothEnds(TextRight(text, TextLength(text) - colon));
}

}  // namespace kavoro

/*
 * Works on cookie texts as lists of name=value items, numbered from 1 as every loop from 1 to
 * ArraySize shows, comparing items and names with CompareText.
 */
#include "http/cookie_items.h"

namespace kavoro {

Text CookieName(const Text& item) {
  const int equals = FindText(item, "=");
  return TrimBothEnds(equals == -1 ? item : TextLeft(item, equals - 1));
}

TextArray SendableItems(const Text& text, const Text& separator) {
  TextArray kept;
  for (const Text& item : SplitText(text, separator)) {
    if (item.View().find_first_of("\r\n") == std::string_view::npos) ArrayAppend(kept, item);
  }
  return kept;
}

bool ContainsCookieName(const TextArray& list, const Text& name) {
  for (int k = 1; k <= ArraySize(list); ++k) {
    if (CompareText(CookieName(list[k]), name) == 0) {
      return true;
    }
  }
  return false;
}

int IndexOfItem(const TextArray& array, const Text& text) {
  for (int k = 1; k <= ArraySize(array); ++k) {
    if (CompareText(array[k], text) == 0) {
      return k;
    }
  }
  return -1;
}

Text RemoveDuplicateItems(const Text& text, const Text& separator) {
  TextArray seen;
  Text joined("");
  for (const Text& item : SplitText(text, separator)) {
    // Whole items compare, so "a=1" and "a=2" both stay.
    if (IndexOfItem(seen, item) == -1) {
      ArrayAppend(seen, item);
      AppendText(joined, item.View());
      AppendText(joined, separator.View());
    }
  }
  // Each kept item was followed by separator, so the last one is cut: "a; b; a" with "; " builds
  // "a; b; " and returns "a; b".
  return TextLeft(joined, TextLength(joined) - TextLength(separator));
}

}  // namespace kavoro

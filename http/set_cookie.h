#pragma once
// The one reader of the cookies an answer sets.

#include <vector>

#include "runtime/text/text.h"

namespace kavoro {

struct SetCookie {
  Text item;  // name=value, as the merge takes it
  bool secure = false;
};

// The cookies of a header block of any length, in order: each line (up to
// a CR LF) that contains "Set-Cookie" gives the text between "Set-Cookie:" and the first
// ";" after it, trimmed (empty when either is missing), and whether the
// attributes after that ";" include Secure (any letter case).
std::vector<SetCookie> ReadSetCookies(const Text& headerBlock);

// The items joined by "; ", as the merge takes an answer's cookies.
Text JoinedItems(const std::vector<SetCookie>& cookies);

}  // namespace kavoro

#pragma once

#include <string_view>

namespace kavoro::net {

// Whether text can stand as the host of a URL: letters, digits, "-", "."
// and "_", at most 253 of them, not beginning with "-" or "." and without
// an empty label (".."); or an IPv6 address in brackets. Anything else (a
// space, "?", "@", a GBK byte) would change what the URL means.
bool IsHostName(std::string_view text);

}  // namespace kavoro::net

#pragma once
// UTF-8 and the UTF-16 of the wide Win32 calls: the one place they meet.
// Windows alone.

#include <string>
#include <string_view>

namespace kavoro {

// A byte that starts no UTF-8 character becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// A lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace kavoro

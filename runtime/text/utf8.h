#pragma once
// The project's texts are GBK; file names, terminals and JSON are UTF-8.
// Converted by our own tables (gb18030.h), the same on every system.

#include <optional>
#include <string>
#include <string_view>

namespace kavoro {

// GBK (read as GB18030, its superset) to UTF-8; a byte that starts no
// character becomes U+FFFD.
std::string Utf8FromGbk(std::string_view gbk);

// The same, or none when a byte starts no character: for bytes that may be
// GBK or something else.
std::optional<std::string> ExactUtf8FromGbk(std::string_view gbk);

// UTF-8 to GBK (not GB18030: a character outside GBK becomes "?"), as is
// each byte that starts no UTF-8 character.
std::string GbkFromUtf8(std::string_view utf8);

}  // namespace kavoro

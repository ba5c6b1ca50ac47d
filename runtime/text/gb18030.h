#pragma once
// GB18030, the superset of GBK that the project's texts are read as: one
// character at a time, from the tables of gb18030_tables.inc.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavoro::gb18030 {

struct Character {
  char32_t code;
  std::size_t length;  // 1, 2 or 4 bytes
};

// The character that `bytes` start with, or none when their first byte
// starts none (a sequence cut short included).
std::optional<Character> DecodeCharacter(std::string_view bytes);

// Appends the one or two bytes that GBK writes `code` as; false, with
// nothing appended, for a character that only GB18030's four-byte sequences
// hold.
bool AppendGbk(char32_t code, std::string& out);

}  // namespace kavoro::gb18030

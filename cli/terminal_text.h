#pragma once
// The project's texts are GBK; the terminal and the JSON are UTF-8.

#include <string>
#include <string_view>

namespace kavoro::cli {

// GBK (read as GB18030, its superset) to UTF-8; a byte that is no
// character becomes U+FFFD.
std::string Utf8FromGbk(std::string_view gbk);

// The longest start of a UTF-8 line that takes at most `columns` terminal
// columns: East Asian wide characters take two, so a line of Chinese is
// cut at half as many characters, and never inside a character.
std::string_view FitColumns(std::string_view utf8, int columns);

}  // namespace kavoro::cli

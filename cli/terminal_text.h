#pragma once
// Lines as a terminal shows them.

#include <string_view>

namespace kavoro::cli {

// The longest start of a UTF-8 line that takes at most `columns` terminal
// columns: East Asian wide characters take two, so a line of Chinese is
// cut at half as many characters, and never inside a character.
std::string_view FitColumns(std::string_view utf8, int columns);

}  // namespace kavoro::cli

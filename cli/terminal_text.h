#pragma once
// The project's texts are GBK; the terminal and the JSON are UTF-8.

#include <string>
#include <string_view>

namespace kavoro::cli {

// GBK (read as GB18030, its superset) to UTF-8; a byte that is no
// character becomes U+FFFD.
std::string Utf8FromGbk(std::string_view gbk);

}  // namespace kavoro::cli

#include "runtime/text/utf8.h"

#include <iconv.h>

#include <cerrno>

namespace kavoro {
namespace {

// Converts all of gbk; a byte that starts no character becomes U+FFFD, or
// ends the conversion with none when `exact`.
std::optional<std::string> Convert(std::string_view gbk, bool exact) {
  const iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string utf8;
  char* in = const_cast<char*>(gbk.data());
  std::size_t inLeft = gbk.size();
  char buffer[256];
  bool whole = true;
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (exact) {
        whole = false;
        break;
      }
      utf8 += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  if (!whole) return std::nullopt;
  return utf8;
}

}  // namespace

std::string Utf8FromGbk(std::string_view gbk) { return Convert(gbk, false).value_or(std::string(gbk)); }

std::optional<std::string> ExactUtf8FromGbk(std::string_view gbk) { return Convert(gbk, true); }

}  // namespace kavoro

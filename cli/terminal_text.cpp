#include "cli/terminal_text.h"

#include <glib.h>
#include <iconv.h>

#include <cerrno>

namespace kavoro::cli {

std::string Utf8FromGbk(std::string_view gbk) {
  std::string utf8;
  const iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(gbk);
  char* in = const_cast<char*>(gbk.data());
  std::size_t inLeft = gbk.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      utf8 += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return utf8;
}

// East Asian wide characters take two columns, by glib's table; a byte
// that starts no character takes one, as terminals show it, and a character
// cut off at the end is left out.
std::string_view FitColumns(std::string_view utf8, int columns) {
  const char* at = utf8.data();
  const char* const end = at + utf8.size();
  int used = 0;
  while (at < end) {
    const gunichar c = g_utf8_get_char_validated(at, end - at);
    if (c == static_cast<gunichar>(-2)) break;
    const bool valid = c != static_cast<gunichar>(-1);
    const int width = valid && g_unichar_iswide(c) ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    at = valid ? g_utf8_next_char(at) : at + 1;
  }
  return utf8.substr(0, static_cast<std::size_t>(at - utf8.data()));
}

}  // namespace kavoro::cli

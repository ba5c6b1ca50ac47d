#include "cli/terminal_text.h"

#include <glib.h>

namespace kavoro::cli {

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

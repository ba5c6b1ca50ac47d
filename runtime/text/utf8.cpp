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

// The bytes of the UTF-8 character that starts `utf8`: 1 for a byte that
// starts none.
std::size_t Utf8CharacterLength(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length > utf8.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace

std::string GbkFromUtf8(std::string_view utf8) {
  const iconv_t converter = iconv_open("CP936", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  std::string gbk;
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char buffer[256];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    gbk.append(buffer, static_cast<std::size_t>(out - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      gbk += '?';
      const std::size_t skipped = Utf8CharacterLength(std::string_view(in, inLeft));
      in += skipped;
      inLeft -= skipped;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  return gbk;
}

std::string Utf8FromGbk(std::string_view gbk) { return Convert(gbk, false).value_or(std::string(gbk)); }

std::optional<std::string> ExactUtf8FromGbk(std::string_view gbk) { return Convert(gbk, true); }

}  // namespace kavoro

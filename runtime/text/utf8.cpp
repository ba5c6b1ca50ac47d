#include "runtime/text/utf8.h"

#include "runtime/text/gb18030.h"

namespace kavoro {
namespace {

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Converts all of gbk; a byte that starts no character becomes U+FFFD, or
// ends the conversion with none when `exact`.
std::optional<std::string> Convert(std::string_view gbk, bool exact) {
  std::string utf8;
  utf8.reserve(gbk.size() + gbk.size() / 2);
  while (!gbk.empty()) {
    const std::optional<gb18030::Character> character = gb18030::DecodeCharacter(gbk);
    if (character) {
      AppendUtf8(character->code, utf8);
      gbk.remove_prefix(character->length);
    } else if (exact) {
      return std::nullopt;
    } else {
      utf8 += "\xEF\xBF\xBD";
      gbk.remove_prefix(1);
    }
  }
  return utf8;
}

struct Utf8Character {
  char32_t code;  // meaningful only when `valid`
  std::size_t length;
  bool valid;
};

// The character that utf8 starts with, or one byte that starts none.
Utf8Character DecodeUtf8(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  // The second byte's range narrows for the leads that would otherwise
  // allow over-long forms, surrogates or codes past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= utf8.size()) return {0, 1, false};
    const unsigned char next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {0, 1, false};
    code = code << 6 | (next & 0x3F);
  }
  return {code, length, true};
}

}  // namespace

std::string Utf8FromGbk(std::string_view gbk) { return *Convert(gbk, false); }

std::optional<std::string> ExactUtf8FromGbk(std::string_view gbk) { return Convert(gbk, true); }

std::string GbkFromUtf8(std::string_view utf8) {
  std::string gbk;
  gbk.reserve(utf8.size());
  while (!utf8.empty()) {
    const Utf8Character character = DecodeUtf8(utf8);
    if (!character.valid || !gb18030::AppendGbk(character.code, gbk)) gbk += '?';
    utf8.remove_prefix(character.length);
  }
  return gbk;
}

}  // namespace kavoro

// GBK and UTF-8. The literals here are UTF-8 (the file is not built as GBK),
// so the GBK inputs are written as bytes. The same cases run on every
// system the program is built for.

#include "runtime/text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavoro;

namespace {

TEST(Utf8FromGbk, BytesThatStartNoCharacterBecomeReplacementsOrNothingWhenExact) {
  struct Case {
    std::string gbk;
    std::string utf8;
    std::optional<std::string> exact;
  };
  const Case cases[] = {
      {"", "", ""},
      {"plain ASCII", "plain ASCII", "plain ASCII"},
      {"\xC1\xAC\xBD\xD3", "连接", "连接"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b", std::nullopt},
      {"\x80", "\xEF\xBF\xBD", std::nullopt},
      {"\xC1\xAC\x81", "连\xEF\xBF\xBD", std::nullopt},  // a character, then a lead byte cut off
      {"\x81\x20", "\xEF\xBF\xBD ", std::nullopt},      // a lead byte before no trail
      {"\xC1\x7F", "\xEF\xBF\xBD\x7F", std::nullopt},   // 0x7F trails nothing
      // Past one buffer.
      {std::string(600, 'x') + "\xC1\xAC", std::string(600, 'x') + "连", std::string(600, 'x') + "连"},
      // Four-byte sequences of the superset.
      {"\x81\x30\x81\x30", "\xC2\x80", "\xC2\x80"},
      {"\x84\x31\xA4\x39", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},                     // the basic plane's last
      {"\x90\x30\x81\x30", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},             // U+10000
      {"\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},             // U+10FFFF
      {"\x84\x31\xA5\x30", "\xEF\xBF\xBD" "1\xEF\xBF\xBD" "0", std::nullopt},  // past the basic plane's
      {"\xE3\x32\x9A\x36", "\xEF\xBF\xBD" "2\xEF\xBF\xBD" "6", std::nullopt},  // past U+10FFFF
      {"\x81\x30\x81", "\xEF\xBF\xBD" "0\xEF\xBF\xBD", std::nullopt},          // cut short
      {"\x81\x30\x20\x30", "\xEF\xBF\xBD" "0 0", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromGbk(c.gbk), c.utf8) << testing::PrintToString(c.gbk);
    EXPECT_EQ(ExactUtf8FromGbk(c.gbk), c.exact) << testing::PrintToString(c.gbk);
  }
}

TEST(GbkFromUtf8, CharactersThatGbkCannotHoldAndUnreadableBytesBecomeQuestionMarks) {
  const struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"/home/用户/下载/file.bin", "/home/\xD3\xC3\xBB\xA7/\xCF\xC2\xD4\xD8/file.bin"},
      {"连接", "\xC1\xAC\xBD\xD3"},
      {"a😀b", "a?b"},           // outside the basic plane: four bytes in GB18030
      {"\xC2\x80", "?"},          // U+0080: four bytes in GB18030
      {"€", "\xA2\xE3"},
      {"\xC0\xAF", "??"},         // an over-long "/"
      {"\xED\xA0\x80", "???"},    // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // past U+10FFFF
      {"\xE8\xBF", "??"},         // cut short
      {"\xE8\xBFx\xE6\x8E\xA5", "??x\xBD\xD3"},
      {"\x80" "a", "?a"},         // a continuation byte alone
      {"￥", "\xA3\xA4"},           // the full-width yen
      {"ไทย中", "???\xD6\xD0"},     // Thai, then a character GBK holds
      {"x\xF0\x9F\x98\x80", "x?"},  // at the very end
      {std::string(600, 'x') + "中", std::string(600, 'x') + "\xD6\xD0"},  // past one buffer
  };
  for (const auto& c : cases) EXPECT_EQ(GbkFromUtf8(c.utf8), c.gbk) << testing::PrintToString(c.utf8);
}

// Every two-byte sequence reads as a character that GbkFromUtf8 writes
// back as the same two bytes.
TEST(GbkFromUtf8, EveryTwoByteSequenceComesBackFromItsCharacter) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      const std::optional<std::string> utf8 = ExactUtf8FromGbk(gbk);
      ASSERT_TRUE(utf8.has_value()) << testing::PrintToString(gbk);
      EXPECT_EQ(GbkFromUtf8(*utf8), gbk) << testing::PrintToString(gbk);
    }
  }
}

}  // namespace

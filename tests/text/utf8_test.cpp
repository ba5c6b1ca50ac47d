// GBK to UTF-8. The literals here are UTF-8 (the file is not built as GBK),
// so the GBK inputs are written as bytes.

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
      {"\xC1\xAC\x81", "连\xEF\xBF\xBD", std::nullopt},  // a character, then a lead byte cut off
      // Past one buffer.
      {std::string(600, 'x') + "\xC1\xAC", std::string(600, 'x') + "连", std::string(600, 'x') + "连"},
      {"\x81\x30\x81\x30", "\xC2\x80", "\xC2\x80"},  // a four-byte sequence of the superset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromGbk(c.gbk), c.utf8) << testing::PrintToString(c.gbk);
    EXPECT_EQ(ExactUtf8FromGbk(c.gbk), c.exact) << testing::PrintToString(c.gbk);
  }
}

}  // namespace

namespace {

TEST(GbkFromUtf8, CharactersOutsideGbkAndBrokenBytesBecomeOneQuestionMarkEach) {
  const struct {
    const char* what;
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"empty", "", ""},
      {"ASCII", "plain ~!@#", "plain ~!@#"},
      {"a path", "/home/用户/下载/file.bin", "/home/\xD3\xC3\xBB\xA7/\xCF\xC2\xD4\xD8/file.bin"},
      {"the euro and the full-width yen", "€ ￥", "\x80 \xA3\xA4"},
      {"outside the basic plane", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"Thai, then a character GBK holds", "ไทย中", "???\xD6\xD0"},
      {"at the very end", "x\xF0\x9F\x98\x80", "x?"},
      {"a byte that starts no character", "a\xFF" "b", "a?b"},
      {"a character cut short", "a\xE4\xB8", "a??"},
      {"past one buffer", std::string(600, 'x') + "中", std::string(600, 'x') + "\xD6\xD0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GbkFromUtf8(c.utf8), c.gbk);
  }
}

}  // namespace

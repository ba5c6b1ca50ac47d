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

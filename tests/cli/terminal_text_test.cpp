// The project's GBK texts as the terminal shows them (UTF-8).

#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "workflow/error_reasons.h"

using namespace kavoro;

namespace kavoro::cli {
namespace {

TEST(TerminalText, ShortReasonsReachTheTerminalAsUtf8) {
  struct Case {
    net::ErrorCode code;
    std::string utf8;
  };
  const Case cases[] = {
      {net::ErrorCode::Refused, "连接被拒绝"},
      {net::ErrorCode::TotalTimeout, "超时：服务在 60 秒内没有完成应答"},
      {net::ErrorCode::Tls, "TLS 证书无效或安全连接失败"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8FromGbk(ShortReason(c.code).View()), c.utf8);
}

TEST(TerminalText, BytesThatAreNoCharacterBecomeReplacements) {
  struct Case {
    std::string gbk;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ASCII", "plain ASCII"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC1\xAC\x81", "连\xEF\xBF\xBD"},  // a character, then a lead byte cut off
      {std::string(600, 'x') + "\xC1\xAC", std::string(600, 'x') + "连"},  // past one buffer
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8FromGbk(c.gbk), c.utf8) << testing::PrintToString(c.gbk);
}

}  // namespace
}  // namespace kavoro::cli

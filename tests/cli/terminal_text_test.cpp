// The project's GBK texts as the terminal shows them (UTF-8).

#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/text/utf8.h"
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

TEST(TerminalText, LinesAreCutToTheColumnsWideCharactersTakeTwo) {
  struct Case {
    std::string line;
    int columns;
    std::string fitting;
  };
  const Case cases[] = {
      {"12.5 MB", 80, "12.5 MB"},
      {"12.5 MB", 4, "12.5"},
      {"12.5 MB", 0, ""},
      {"还剩 1 分", 5, "还剩 "},
      {"还剩 1 分", 3, "还"},        // the second character would take columns 3 and 4
      {"MB（12%）", 3, "MB"},        // fullwidth brackets are wide
      {"MB（12%）", 4, "MB（"},
      {"a\xE8\xBF", 5, "a"},        // a character cut off at the end
      {"\xF0\xA0\x80\x80x", 2, "\xF0\xA0\x80\x80"},  // beyond the first plane, wide
  };
  for (const Case& c : cases) EXPECT_EQ(FitColumns(c.line, c.columns), c.fitting) << c.line << " in " << c.columns;
}

}  // namespace
}  // namespace kavoro::cli

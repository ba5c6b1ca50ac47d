// A resolution's outcome as each program tells it: the window's message
// box (GBK) and what it does with its boxes, kavoro-cli's status, JSON key
// and reason (UTF-8), all from one row.

#include "workflow/outcome_messages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavoro;

namespace {

// The terminal's bytes, written as such whatever this file's literals become.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(OutcomeMessages, EachKindIsToldByBothProgramsFromItsRow) {
  struct Case {
    const char* name;
    ResolutionOutcome outcome;
    // An address has no window text, so its row checks only the boxes and the CLI fields.
    const char* windowText;  // GBK; none for an address
    OutcomeBoxes boxes;
    CliStatus status;
    std::string key;
    std::string reason;
  };
  // "No code" and "a refused code" share the CLI status, key and reason, but only a refused code
  // asks for a new captcha. For network failures the JSON key follows the error code ("refused",
  // "reset") rather than the kind. The terminal reason puts the detail in parentheses and leaves
  // it out when it is empty.
  const Case cases[] = {
      {"an address", {ResolutionKind::Address, "http://h/f.bin", std::nullopt}, nullptr, OutcomeBoxes::Empty,
       kCliResolved, "", ""},
      {"no ID", {ResolutionKind::NoDownloadId, Text(), std::nullopt}, "请输入下载ID", OutcomeBoxes::Keep, kCliUsage,
       "no-id", Utf8(u8"没有下载 ID")},
      {"no code", {ResolutionKind::NoCaptchaCode, Text(), std::nullopt}, "请输入验证码", OutcomeBoxes::Keep,
       kCliRejected, "rejected", Utf8(u8"验证码错误")},
      {"a refused code", {ResolutionKind::CodeRejected, Text(), std::nullopt}, "验证码过期或错误",
       OutcomeBoxes::NewCaptcha, kCliRejected, "rejected", Utf8(u8"验证码错误")},
      {"a page without the address", {ResolutionKind::PageWithoutAddress, "<html>文件不存在</html>", std::nullopt},
       "出现错误，错误原因为：\r\n<html>文件不存在</html>", OutcomeBoxes::Empty, kCliNoAddress,
       "page-without-address", Utf8(u8"下载页面中没有下载地址")},
      {"an empty page", {ResolutionKind::PageWithoutAddress, Text(), std::nullopt}, "出现错误，错误原因为：\r\n",
       OutcomeBoxes::Empty, kCliNoAddress, "page-without-address", Utf8(u8"下载页面中没有下载地址")},
      {"an unreachable service",
       {ResolutionKind::Unreachable, Text(), net::Error{net::ErrorCode::Refused, "connection refused by h", {}}},
       "无法连接服务，原因为：\r\n连接被拒绝\r\nconnection refused by h", OutcomeBoxes::Keep, kCliUnreachable,
       "refused", Utf8(u8"无法验证：连接被拒绝（connection refused by h）")},
      {"a page that failed, no detail", {ResolutionKind::PageFailed, Text(), net::Error{net::ErrorCode::Reset, "", {}}},
       "出现错误，错误原因为：\r\n连接中断", OutcomeBoxes::Empty, kCliUnreachable, "reset",
       Utf8(u8"验证码已接受，但无法获取下载页面：连接中断")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes are looked up from the kind alone, so both page-without-address rows must agree on
    // them.
    EXPECT_EQ(OutcomeMessageFor(c.outcome.kind).boxes, c.boxes);
    if (c.windowText) {
      EXPECT_EQ(WindowOutcomeText(c.outcome).Str(), c.windowText);
    }
    const CliOutcome told = CliOutcomeOf(c.outcome);
    EXPECT_EQ(told.status, c.status);
    EXPECT_EQ(told.key, c.key);
    EXPECT_EQ(told.reason, c.reason);
  }
}

// An empty network detail adds no line of its own. The empty page above still ends with "\r\n",
// because that line break belongs to the page header.
TEST(OutcomeMessages, ANetworkReasonWithoutDetailHasNoEmptyLine) {
  const net::Error bare{net::ErrorCode::ConnectTimeout, "", {}};
  EXPECT_EQ(ReasonText(bare).Str(), "连接超时");
  EXPECT_EQ(TerminalReasonText(bare), Utf8(u8"连接超时"));
}

}  // namespace

/*
 * Holds one row per ResolutionKind. Each row gives what the window says, what happens to the ID
 * and captcha boxes, and the terminal's status, key and words. WindowOutcomeText and CliOutcomeOf
 * both read the row, then add either the page detail or the network error's reason. A null cliKey
 * in a row means the key comes from the network error's code name.
 */
#include "workflow/outcome_messages.h"

#include "runtime/text/utf8.h"
#include "workflow/error_reasons.h"

namespace kavoro {

const OutcomeMessage& OutcomeMessageFor(ResolutionKind kind) {
  // A switch rather than an array, so that a new kind without its row does
  // not compile quietly.
  switch (kind) {
    case ResolutionKind::Address: {
      // The resolved case: the window gets no words, and the terminal gets an empty key and empty
      // words.
      static constexpr OutcomeMessage row{.windowWords = nullptr,
                                          .windowDetail = OutcomeDetail::None,
                                          .boxes = OutcomeBoxes::Empty,
                                          .cliStatus = kCliResolved,
                                          .cliKey = "",
                                          .cliWords = ""};
      return row;
    }
    case ResolutionKind::NoDownloadId: {
      static constexpr OutcomeMessage row{.windowWords = "请输入下载ID",
                                          .windowDetail = OutcomeDetail::None,
                                          .boxes = OutcomeBoxes::Keep,
                                          .cliStatus = kCliUsage,
                                          .cliKey = "no-id",
                                          .cliWords = "没有下载 ID"};
      return row;
    }
    // The window asks for the code and keeps the boxes. The terminal reports a missing code just
    // like a rejected one.
    case ResolutionKind::NoCaptchaCode: {
      static constexpr OutcomeMessage row{.windowWords = "请输入验证码",
                                          .windowDetail = OutcomeDetail::None,
                                          .boxes = OutcomeBoxes::Keep,
                                          .cliStatus = kCliRejected,
                                          .cliKey = "rejected",
                                          .cliWords = "验证码错误"};
      return row;
    }
    // A rejected code calls for a new captcha.
    case ResolutionKind::CodeRejected: {
      static constexpr OutcomeMessage row{.windowWords = "验证码过期或错误",
                                          .windowDetail = OutcomeDetail::None,
                                          .boxes = OutcomeBoxes::NewCaptcha,
                                          .cliStatus = kCliRejected,
                                          .cliKey = "rejected",
                                          .cliWords = "验证码错误"};
      return row;
    }
    // The page's own detail follows the words.
    case ResolutionKind::PageWithoutAddress: {
      static constexpr OutcomeMessage row{.windowWords = "出现错误，错误原因为：",
                                          .windowDetail = OutcomeDetail::Page,
                                          .boxes = OutcomeBoxes::Empty,
                                          .cliStatus = kCliNoAddress,
                                          .cliKey = "page-without-address",
                                          .cliWords = "下载页面中没有下载地址"};
      return row;
    }
    // No cliKey here: CliOutcomeOf takes the key and the reason from the network error.
    case ResolutionKind::Unreachable: {
      // The code typed still belongs to the captcha shown: both boxes stay.
      static constexpr OutcomeMessage row{.windowWords = "无法连接服务，原因为：",
                                          .windowDetail = OutcomeDetail::NetworkReason,
                                          .boxes = OutcomeBoxes::Keep,
                                          .cliStatus = kCliUnreachable,
                                          .cliKey = nullptr,
                                          .cliWords = "无法验证："};
      return row;
    }
    // Keyed by the network error like Unreachable, but the boxes are emptied.
    case ResolutionKind::PageFailed: {
      // The code was accepted and is spent.
      static constexpr OutcomeMessage row{.windowWords = "出现错误，错误原因为：",
                                          .windowDetail = OutcomeDetail::NetworkReason,
                                          .boxes = OutcomeBoxes::Empty,
                                          .cliStatus = kCliUnreachable,
                                          .cliKey = nullptr,
                                          .cliWords = "验证码已接受，但无法获取下载页面："};
      return row;
    }
  }
  // Only a value outside the enumeration comes here.
  return OutcomeMessageFor(ResolutionKind::Unreachable);
}

Text WindowOutcomeText(const ResolutionOutcome& outcome) {
  const OutcomeMessage& message = OutcomeMessageFor(outcome.kind);
  const Text words(message.windowWords);
  switch (message.windowDetail) {
    case OutcomeDetail::None: return words;
    case OutcomeDetail::Page: return ConcatText(words, "\r\n", outcome.detail);
    case OutcomeDetail::NetworkReason:
      // An outcome without an error still gets a reason, that of a default-made net::Error.
      return ConcatText(words, "\r\n", ReasonText(outcome.error.value_or(net::Error{})));
  }
  return words;
}

Text ReasonText(const net::Error& error) {
  // The client's detail goes on a line of its own under the short reason.
  if (error.detail.empty()) return ShortReason(error);
  return ConcatText(ShortReason(error), "\r\n", Text(error.detail));
}

std::string TerminalReasonText(const net::Error& error) {
  // ShortReason's text is converted to UTF-8 for the terminal. The detail follows in full-width
  // parentheses.
  std::string reason = Utf8FromGbk(ShortReason(error).View());
  // The detail is the client's English, which needs no conversion.
  if (!error.detail.empty()) reason += Utf8FromGbk("（") + error.detail + Utf8FromGbk("）");
  return reason;
}

CliOutcome CliOutcomeOf(const ResolutionOutcome& outcome) {
  const OutcomeMessage& message = OutcomeMessageFor(outcome.kind);
  // A null key becomes empty for now and is filled below.
  CliOutcome told{message.cliStatus, message.cliKey ? message.cliKey : "", Utf8FromGbk(message.cliWords)};
  if (!message.cliKey) {
    const net::Error error = outcome.error.value_or(net::Error{});
    // The key is the code's name from net::CodeName. The reason is the row's words followed by the
    // terminal reason, so Unreachable tells "无法验证：" and then the network's reason.
    told.key = std::string(net::CodeName(error.code));
    told.reason += TerminalReasonText(error);
  }
  return told;
}

}  // namespace kavoro

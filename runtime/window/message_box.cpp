/*
 * Turns a GBK text, style flags and an optional title into a MessageBoxPlan. The plan holds the
 * title, the shown part of the text, the whole text converted only on demand, the icon, the
 * buttons with their answers, the Esc answer and the default button.
 */
#include "runtime/window/message_box.h"

#include <algorithm>

#include "runtime/text/utf8.h"
#include "runtime/window/text_boundary.h"

namespace kavoro {

namespace {

using B = MessageButton;

void ChooseButtons(int style, MessageBoxPlan& plan) {
  // The low 4 bits choose the buttons; any value outside the five known sets gives a lone OK.
  switch (style & 0xF) {
    case kMessageBoxOkCancel:
      plan.choices = {{B::Ok, kAnsweredOk}, {B::Cancel, kAnsweredCancel}};
      plan.escapeAnswer = kAnsweredCancel;
      return;
    case kMessageBoxAbortRetryIgnore:
      plan.choices = {{B::Abort, kAnsweredAbort}, {B::Retry, kAnsweredRetry}, {B::Ignore, kAnsweredIgnore}};
      // Abort/Retry/Ignore and Yes/No set no escape answer, so the plan keeps its own default for
      // it.
      return;
    case kMessageBoxYesNoCancel:
      plan.choices = {{B::Yes, kAnsweredYes}, {B::No, kAnsweredNo}, {B::Cancel, kAnsweredCancel}};
      plan.escapeAnswer = kAnsweredCancel;
      return;
    case kMessageBoxYesNo:
      plan.choices = {{B::Yes, kAnsweredYes}, {B::No, kAnsweredNo}};
      return;
    case kMessageBoxRetryCancel:
      plan.choices = {{B::Retry, kAnsweredRetry}, {B::Cancel, kAnsweredCancel}};
      plan.escapeAnswer = kAnsweredCancel;
      return;
    default:
      plan.choices = {{B::Ok, kAnsweredOk}};
      plan.escapeAnswer = kAnsweredOk;
  }
}

MessageIcon IconOfStyle(int style) {
  // Bits 4 to 7 choose the icon; any other value there gives none.
  switch (style & 0xF0) {
    case kMessageBoxIconStop:
      return MessageIcon::Stop;
    case kMessageBoxIconQuestion:
      return MessageIcon::Question;
    case kMessageBoxIconExclamation:
      return MessageIcon::Exclamation;
    case kMessageBoxIconInformation:
      return MessageIcon::Information;
    default:
      return MessageIcon::None;
  }
}

}  // namespace

MessageBoxPlan PlanMessageBox(const Text& text, int style, const std::optional<Text>& title) {
  MessageBoxPlan plan;
  plan.title = title ? Utf8FromGbk(title->View()) : std::string("信息：");
  plan.shown = ShownPartOfGbk(text.View());
  // Only the view of `text` is captured, so the conversion waits until whole() is called and needs
  // `text` alive then.
  plan.whole = [gbk = text.View()] { return CrLfToLf(Utf8FromGbk(gbk)); };
  plan.icon = IconOfStyle(style);
  ChooseButtons(style, plan);
  // Bits 8 to 11 give the default button, capped at the last one: style 0x201 gives min(2, 1) = 1,
  // Cancel of OK/Cancel.
  plan.defaultChoice = std::min<std::size_t>((style >> 8) & 0xF, plan.choices.size() - 1);
  return plan;
}

}  // namespace kavoro

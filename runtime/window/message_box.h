#pragma once
// Message boxes: the style flags a box is asked with, and what they decide.

#include <optional>

#include "runtime/text/text.h"
#include "runtime/window/backend.h"

namespace kavoro {

// Style flags: the buttons (low 4 bits), the icon and the default button.
inline constexpr int kMessageBoxOk = 0x0;
inline constexpr int kMessageBoxOkCancel = 0x1;
inline constexpr int kMessageBoxAbortRetryIgnore = 0x2;
inline constexpr int kMessageBoxYesNoCancel = 0x3;
inline constexpr int kMessageBoxYesNo = 0x4;
inline constexpr int kMessageBoxRetryCancel = 0x5;
inline constexpr int kMessageBoxIconStop = 0x10;
inline constexpr int kMessageBoxIconQuestion = 0x20;
inline constexpr int kMessageBoxIconExclamation = 0x30;
inline constexpr int kMessageBoxIconInformation = 0x40;
inline constexpr int kMessageBoxDefaultButton2 = 0x100;
inline constexpr int kMessageBoxDefaultButton3 = 0x200;

// Results: the button that closed the box.
inline constexpr int kAnsweredOk = 0;
inline constexpr int kAnsweredCancel = 1;
inline constexpr int kAnsweredAbort = 2;
inline constexpr int kAnsweredRetry = 3;
inline constexpr int kAnsweredIgnore = 4;
inline constexpr int kAnsweredYes = 5;
inline constexpr int kAnsweredNo = 6;

// The box for a GBK text with CR LF breaks: the title defaults to "信息：";
// the buttons, their answers, the default button, the icon and the answer
// of Esc and the close box (Cancel where there is one, OK for a box with
// only OK, none otherwise) follow the style. The plan reads the whole text
// only when asked, from `text`, which outlives it: a page of megabytes is
// neither copied nor converted to be shown.
MessageBoxPlan PlanMessageBox(const Text& text, int style, const std::optional<Text>& title);

}  // namespace kavoro

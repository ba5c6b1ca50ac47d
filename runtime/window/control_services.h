#pragma once
// Reading and writing the contents of controls. Safe on any thread: a call
// made elsewhere than on the window's thread hands the change over to it and
// never waits for it, and the writes to one control land in the order they
// were made.

#include <memory>
#include <optional>
#include <string_view>

#include "runtime/text/text.h"
#include "runtime/window/form.h"

namespace kavoro {

// The control's text as the user sees it; an empty control gives the absent
// text. A character that GBK cannot hold reads as "?". A multi-line edit box
// gives its line breaks as CR LF.
Text ReadControlText(const Control& control);

// Replaces the control's text; the absent and the empty text both empty it.
void WriteControlText(const Control& control, const Text& text);

// A text of the system (a path, a file name) in UTF-8, as GBK for a
// control: a character that GBK cannot hold becomes "?".
Text GbkFromUtf8(std::string_view utf8);

// Whether the control takes input (a disabled one shows greyed), and whether
// it is shown at all.
void EnableControl(const Control& control, bool enabled);
void ShowControl(const Control& control, bool visible);

// A progress bar: the whole percent done (0 to 100), or none for work under
// way whose amount is unknown, which the bar shows as busy.
void WriteControlProgress(const Control& control, std::optional<int> percent);

// Replaces the picture of a picture box with the picture the bytes hold, or
// with none when they hold no picture that the box can decode.
void WriteControlPicture(const Control& control, const Bytes& bytes);

// A picture decoded for a picture box, ready to draw.
struct ScreenPicture;

// Decodes the bytes on the calling thread, as a picture box would; null when
// they hold no picture that the box can decode.
std::shared_ptr<const ScreenPicture> DecodeForPictureBox(const Bytes& bytes);

// Replaces the picture of a picture box with one decoded already (null for
// none).
void WriteControlPicture(const Control& control, std::shared_ptr<const ScreenPicture> picture);

enum class FocusSelection { Caret, AllText };

// On the window's thread: whether the control has the keyboard focus of its
// window.
bool ControlHasFocus(const Control& control);

// Puts the keyboard focus into the control; while its window is not active,
// the window gives the control the focus when it is activated again. AllText
// selects an edit box's whole text, so that screen readers read it out and
// copying takes it.
void FocusControl(const Control& control, FocusSelection selection = FocusSelection::Caret);

}  // namespace kavoro

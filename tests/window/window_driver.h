#pragma once
// Plays a loaded form as a person would, and reads back what the person
// sees: the test driver of a window backend. Toolkit-free, so that the
// same tests run against every backend; each backend's testing library
// implements it (tests/window/qt/ for Qt). Controls are named by their form
// names, texts are UTF-8 with LF breaks, all on the window's thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/picture/picture.h"
#include "runtime/window/backend.h"

namespace kavoro {

enum class Key { Enter, KeypadEnter, Tab, Escape, Space, F1, F5, F6 };
// Modifiers of a key or a press.
inline constexpr int kCtrl = 1;
inline constexpr int kShift = 2;
inline constexpr int kAlt = 4;

// A message box as it shows.
struct ShownMessageBox {
  std::string title;
  std::string text;  // the whole text
  MessageIcon icon = MessageIcon::None;
  std::vector<MessageButton> buttons;
};

// How the person closes a message box.
struct MessageBoxAction {
  enum class Kind { Press, Enter, Escape, CloseBox } kind = Kind::Press;
  MessageButton button = MessageButton::Ok;
};

class WindowDriver {
 public:
  virtual ~WindowDriver() = default;

  // Handles events until the condition holds; false when the timeout, a
  // bound on a wait that must end and not a speed, passed first.
  virtual bool WaitFor(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) = 0;
  // Handles the events already queued, those they queue included.
  virtual void HandlePendingEvents() = 0;

  // The mouse: a left press (and release) on the control, at a point of its
  // client area; a press alone, with modifiers (kCtrl ...).
  virtual void Click(std::string_view control) = 0;
  virtual void Press(std::string_view control, int x = 2, int y = 2, int modifiers = 0) = 0;
  virtual void DoubleClick(std::string_view control, int x = 2, int y = 2) = 0;
  // The keyboard, into the control (which should have the focus).
  virtual void PressKey(std::string_view control, Key key, int modifiers = 0) = 0;
  virtual void Type(std::string_view control, std::string_view utf8) = 0;
  // Replaces an edit box's text, as selecting all and pasting does.
  virtual void Paste(std::string_view control, std::string_view utf8) = 0;
  virtual void Focus(std::string_view control) = 0;

  virtual std::string Text(std::string_view control) = 0;
  virtual std::string SelectedText(std::string_view control) = 0;
  virtual bool IsEnabled(std::string_view control) = 0;
  virtual bool IsVisible(std::string_view control) = 0;
  // A progress bar: the percent, or none while it shows busy.
  virtual std::optional<int> Progress(std::string_view control) = 0;
  // The frame a picture box shows, straight alpha; none when it is empty.
  virtual std::optional<PictureFrame> ShownFrame(std::string_view control) = 0;
  // The control with the keyboard focus; none when no control has it.
  virtual std::optional<std::string> Focused() = 0;
  // The window's client area as 0xAARRGGBB pixels, row after row.
  virtual PictureFrame Grab() = 0;

  virtual bool IsOpen() = 0;
  virtual bool IsActive() = 0;
  virtual bool IsBusy() = 0;
  // Activates the window, or another window of the program, and waits
  // until the window system has done so.
  virtual bool Activate() = 0;
  virtual bool ActivateAnotherWindow() = 0;
  // As the close box.
  virtual void Close() = 0;

  // The next message box, once it shows: `look` sees it, then the action
  // closes it.
  virtual void WhenMessageBoxShows(std::function<MessageBoxAction(const ShownMessageBox& box)> look) = 0;
  virtual bool IsMessageBoxShown() = 0;

  virtual std::string Clipboard() = 0;
  virtual void ClearClipboard() = 0;
};

// The backend of the tests' process, made on first use on the calling
// thread, which becomes the window's thread; it lasts until the tests end.
WindowBackend& TestBackend();

// Drives the window of that form name (UTF-8), over TestBackend().
std::unique_ptr<WindowDriver> DriveWindow(std::string_view windowName);

// The GBK bytes of a UTF-8 text, converted independently of the code under
// test.
std::string Gbk(std::string_view utf8);

}  // namespace kavoro

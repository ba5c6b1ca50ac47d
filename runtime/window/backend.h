#pragma once
// What a toolkit must do to carry the program's windows: the one interface
// between the toolkit-free form runtime (runtime/window/) and a backend
// (runtime/window/qt/, and one per further toolkit).
//
// A backend only creates, draws, reads and forwards. Every rule lives in the
// form runtime, which hands the backend its results: which control takes
// the focus and when (the backend reports activation and deactivation and
// is told whom to focus), the TAB chain, each control's colours, the
// buttons, answers and icon of a message box, and every text, already in
// UTF-8 with LF line breaks (the program's own texts are GBK with CR LF;
// the form runtime converts at this boundary).
//
// Threads. Everything here is called on the window's thread, the thread that
// made the backend, except WindowBackend::Post, which any thread may call.
// A backend calls the WindowEvents of a window on that thread too, and only
// from its own event dispatch, never from inside one of the calls below
// (Close and Focus excepted, as noted), so that a handler never runs in the
// middle of a write.
//
// What a backend must not do: keep a register of windows or controls by
// name, call into the program other than through WindowEvents, or let an
// exception out of a WindowEvents call into its own frames (the form
// runtime catches everything its handlers raise). Controls are addressed by
// their index in the form's control order.
//
// Each call maps onto plain calls of a native toolkit: a Win32 backend
// creates the window and its controls with CreateWindowExW from the plan,
// draws the colours in WM_CTLCOLORSTATIC / WM_CTLCOLOREDIT, a picture with
// StretchDIBits, runs GetMessageW / IsDialogMessageW, posts with
// PostMessageW to a message-only window, and shows MessageBoxW.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/picture/picture.h"
#include "runtime/window/form.h"

namespace kavoro {

// A colour as 0xRRGGBB.
using Colour = std::uint32_t;

// How one control looks and reads, as the form runtime decided it.
struct ControlPlan {
  const ControlForm* form = nullptr;  // kind, place, size, flags, fonts
  std::string text;                   // the first text, UTF-8, LF breaks
  std::string accessibleName;         // UTF-8
  std::string accessibleDescription;  // UTF-8
  // The label that captions it for screen readers (an index into the
  // controls); none when no label does.
  std::optional<std::size_t> caption;
  Colour textColour = 0x000000;
  // Filled behind the text (labels, edit boxes) or the picture; none keeps
  // the toolkit's, as for buttons and the progress bar.
  // An edit box shows its selection only while it has the focus.
  std::optional<Colour> background;
};

// A window as the form runtime hands it to a backend. The window has a
// fixed frame of the outer size, is centred on the primary screen and shows
// the program's icon; its client area is filled with `face`.
struct WindowPlan {
  const WindowForm* form = nullptr;
  std::string caption;  // UTF-8
  Colour face = 0xF0F0F0;
  std::vector<ControlPlan> controls;  // in control order
  // The TAB stops (indices) in the order TAB visits them; Shift+TAB goes
  // back. Edit boxes and buttons not in it take the focus by a click only;
  // labels, picture boxes and progress bars never take it.
  std::vector<std::size_t> tabChain;
};

// What a window reports. Indices are control indices.
class WindowEvents {
 public:
  // The left button pressed on a label or a picture box, at x and y in its
  // client area (inside any border); keys: 1 Ctrl, 2 Shift, 4 Alt. Each
  // press of a double click counts.
  virtual void LeftButtonPressed(std::size_t control, int x, int y, int keys) = 0;
  // A push button clicked: by the mouse (on release), Space, or Enter while
  // it has the focus.
  virtual void Clicked(std::size_t control) = 0;
  // An edit box received the keyboard focus; not when the focus comes back
  // from a popup of the box's own (its context menu).
  virtual void GotFocus(std::size_t control) = 0;
  // Enter or the keypad's Enter, without modifiers, in a single-line edit
  // box. The backend types nothing for it.
  virtual void EnterPressed(std::size_t control) = 0;
  // F1 to F12 without modifiers, wherever the focus is in the window; true
  // when the form binds the key (the backend then drops the key).
  virtual bool FunctionKeyPressed(int functionKey) = 0;
  // The window became active: called before the toolkit gives the focus to
  // a control of its own choosing, so that the form runtime's Focus call
  // decides.
  virtual void Activated() = 0;
  // The window lost the activation (another window, a message box); the
  // control that had the focus then, if any.
  virtual void Deactivated(std::optional<std::size_t> focused) = 0;
  // A press on an edit box or a button of the inactive window, which some
  // window systems report before the activation it causes.
  virtual void PressedWhileInactive(std::size_t control) = 0;
  // The user asks to close the window (its close box, Alt+F4): false keeps
  // it open. A message box shown meanwhile keeps the window as it is.
  virtual bool Closing() = 0;
  // The window has closed (hidden; it is destroyed with its BackendWindow).
  virtual void Closed() = 0;

 protected:
  ~WindowEvents() = default;
};

// One window and its controls; destroying it destroys them.
class BackendWindow {
 public:
  virtual ~BackendWindow() = default;

  // Shows the window and lets it be activated.
  virtual void Show() = 0;
  // Whether it is shown, and whether it is the active window.
  virtual bool IsOpen() const = 0;
  virtual bool IsActive() const = 0;
  // As the close box: asks WindowEvents::Closing, and closes unless it
  // refuses.
  virtual void Close() = 0;

  // The text of a label, an edit box or a button, UTF-8 with LF breaks. An
  // edit box given a text longer than kShownTextLimit characters shows
  // ShownPart(text) (text_boundary.h) and is read-only until its next text;
  // reading it, or copying all of it, gives the whole text. A label line
  // too wide for the label loses its middle to "…", with the whole text as
  // its tool tip; reading gives the whole text.
  virtual void SetText(std::size_t control, std::string_view utf8) = 0;
  virtual std::string Text(std::size_t control) const = 0;

  virtual void SetEnabled(std::size_t control, bool enabled) = 0;
  virtual bool IsEnabled(std::size_t control) const = 0;
  // Whether the control is shown when its window is.
  virtual void SetVisible(std::size_t control, bool visible) = 0;
  virtual bool IsVisible(std::size_t control) const = 0;

  // A progress bar: 0 to 100, or none for the toolkit's busy bar.
  virtual void SetProgress(std::size_t control, std::optional<int> percent) = 0;

  // A picture box: the picture (its pixels taken over, never copied),
  // stretched over the client area inside a one-pixel black border, alpha
  // blended over the background, an animation's frames each for its delay;
  // none leaves the box empty.
  virtual void SetPicture(std::size_t control, std::optional<Picture> picture) = 0;

  // Gives the control the keyboard focus; AllText also selects an edit
  // box's whole text. May report GotFocus at once.
  virtual void Focus(std::size_t control, bool selectAll) = 0;
  // The control that has the window's keyboard focus.
  virtual std::optional<std::size_t> Focused() const = 0;

  // A busy window keeps painting and can be moved and closed, but takes no
  // mouse, keyboard, wheel or drop input, and the busy cursor shows.
  virtual void SetBusy(bool busy) = 0;
  virtual bool IsBusy() const = 0;
};

enum class MessageIcon { None, Stop, Question, Exclamation, Information };
enum class MessageButton { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// A modal message box as the form runtime decided it from its style.
struct MessageBoxPlan {
  std::string title;  // UTF-8
  // What the box shows (ShownPart of the text), and the whole text, made
  // only when asked for (Ctrl+C copies it): a page of megabytes is slow to
  // convert and seldom copied.
  std::string shown;
  std::function<std::string()> whole;
  MessageIcon icon = MessageIcon::None;
  struct Choice {
    MessageButton button;
    int answer;
  };
  std::vector<Choice> choices;  // left to right
  std::size_t defaultChoice = 0;
  // The answer of Esc and the close box; none: both do nothing.
  std::optional<int> escapeAnswer;
};

// The toolkit for one process: its application object, its event loop and
// its desktop services. Destroying it ends the toolkit; every window and
// every thread that posts must be gone by then.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Creates the window and its controls, hidden; the error says why not.
  virtual std::unique_ptr<BackendWindow> CreateWindow(const WindowPlan& plan, WindowEvents& events,
                                                      std::string& error) = 0;

  // Dispatches events until Quit; returns Quit's code.
  virtual int Run() = 0;
  // Ends Run, and any modal loop inside it, with the code.
  virtual void Quit(int code) = 0;

  // From any thread: runs the call on the window's thread, among its other
  // events, in the order posted, and returns at once. Calls still waiting
  // when the backend goes are dropped.
  virtual void Post(std::function<void()> call) = 0;
  virtual bool IsWindowThread() const = 0;

  // Shows a modal box that keeps every window of the program from input
  // until it is closed; the answer of the choice that closed it. The window
  // that was active before becomes active again.
  virtual int ShowMessageBox(const MessageBoxPlan& plan) = 0;

  // The text on the clipboard, and on the primary selection where the
  // window system has one.
  virtual void CopyToClipboard(std::string_view utf8) = 0;
  // Hands an address to the desktop's handler for it; false when none took
  // it.
  virtual bool OpenAddress(std::string_view utf8) = 0;
};

}  // namespace kavoro

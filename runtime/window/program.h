#pragma once
// The program's side of the window runtime, owned by main: the backend's
// loop, the delivery of events, the runtime-error report, and the services
// the program asks of the desktop (message boxes, the clipboard, opening an
// address). All on the window's thread.

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "runtime/text/runtime_error.h"
#include "runtime/text/text.h"
#include "runtime/window/backend.h"
#include "runtime/window/form.h"
#include "runtime/window/form_error.h"
#include "runtime/window/loaded_form.h"

namespace kavoro {

class Program {
 public:
  // The backend outlives the program.
  explicit Program(WindowBackend& backend) : backend_(backend) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  WindowBackend& Backend() const { return backend_; }

  // Creates the window and its controls, shows them and raises the window's
  // created event; a form that fails its checks, or that the toolkit cannot
  // create, is an error that names the control.
  std::expected<std::unique_ptr<LoadedForm>, FormError> Load(const WindowForm& form);

  // Dispatches events until the last loaded window has been closed, or a
  // runtime error has been reported: 0, or kRuntimeErrorStatus. Returns at
  // once when no window is open.
  int Run();

  // Calls an event routine, unless a runtime error has stopped events. A
  // runtime error it raises (a std::bad_alloc too) is reported.
  void Deliver(const std::function<void()>& routine);
  bool EventsStopped() const { return stopped_; }

  // The report box "错误" with the stop icon; the report also goes to
  // standard error. From then on no event reaches a routine, and Run ends
  // with kRuntimeErrorStatus.
  void Report(const RuntimeError& error);

  // A modal box that keeps every window of the program from input until the
  // user closes it; the answer of the button that closed it
  // (message_box.h). The title defaults to "信息：".
  int ShowMessageBox(const Text& text, int style = 0, const std::optional<Text>& title = std::nullopt);
  // The text on the clipboard, and on the primary selection where there is
  // one (a middle click pastes it).
  void CopyToClipboard(const Text& text);
  // Hands the address to the desktop's handler for it; false when none took
  // it.
  bool OpenAddress(const Text& address);

 private:
  friend class LoadedForm;
  void WindowClosed();

  WindowBackend& backend_;
  int windowsOpen_ = 0;
  bool running_ = false;
  bool stopped_ = false;
};

}  // namespace kavoro

#pragma once
// A form loaded through a backend: the window and its controls, owned by
// whoever loaded it (Program::Load). It delivers the window's events to the
// routines the form binds, applies the focus rule, and goes with its
// window: destroying it destroys the window.

#include <memory>
#include <vector>

#include "runtime/window/backend.h"
#include "runtime/window/controls.h"
#include "runtime/window/focus_rule.h"
#include "runtime/window/form.h"

namespace kavoro {

class Program;

class LoadedForm final : private WindowEvents {
 public:
  ~LoadedForm();
  LoadedForm(const LoadedForm&) = delete;
  LoadedForm& operator=(const LoadedForm&) = delete;

  const WindowForm& Form() const { return form_; }
  // Shown, and not closed yet.
  bool IsOpen() const { return open_; }

  // While the window is busy it paints and can be moved and closed, but
  // takes no input, and the busy cursor shows.
  void SetBusy(bool busy);
  bool IsBusy() const;

 private:
  friend class Program;
  friend class ControlHandle;
  friend class FocusableControl;
  friend class ControlBinder;

  LoadedForm(Program& program, const WindowForm& form);
  ControlState State() const;
  void Deliver(const std::function<void()>& routine);
  const ControlEvents* EventsOf(std::size_t control) const { return events_[control]; }

  void LeftButtonPressed(std::size_t control, int x, int y, int keys) override;
  void Clicked(std::size_t control) override;
  void GotFocus(std::size_t control) override;
  void EnterPressed(std::size_t control) override;
  bool FunctionKeyPressed(int functionKey) override;
  void Activated() override;
  void Deactivated(std::optional<std::size_t> focused) override;
  void PressedWhileInactive(std::size_t control) override;
  bool Closing() override;
  void Closed() override;

  Program& program_;
  const WindowForm& form_;
  std::vector<const ControlEvents*> events_;  // per control, null for none
  FocusRule focus_;
  std::unique_ptr<BackendWindow> window_;
  bool open_ = false;
};

}  // namespace kavoro

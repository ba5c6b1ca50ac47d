#pragma once
// Which control has the keyboard focus, as a rule of the form: the TAB
// chain, the control chosen when the window is activated, and the control
// remembered while the window is not active.

#include <functional>
#include <optional>
#include <vector>

#include "runtime/window/form.h"

namespace kavoro {

// Edit boxes and push buttons take the focus; labels, picture boxes and
// progress bars never do.
bool TakesFocus(ControlKind kind);

// The TAB stops in the order TAB visits them: by tab order, and among equals
// as the eye reads the window, top to bottom, then left to right.
std::vector<std::size_t> TabChain(const WindowForm& form);

// What the rule asks of the window's present state.
struct ControlState {
  std::function<bool(std::size_t control)> enabled;
  std::function<bool(std::size_t control)> visible;
};

class FocusRule {
 public:
  explicit FocusRule(const WindowForm& form) : form_(form) {}

  // The control that receives the focus when the window does and no
  // control is remembered: the visible, enabled TAB stop with the lowest tab
  // order, the later in control order among equals; none when there is none.
  std::optional<std::size_t> FirstFocusControl(const ControlState& state) const;

  // The window became active: the remembered control if it can still take
  // the focus, else the first; the memory is forgotten.
  std::optional<std::size_t> OnActivated(const ControlState& state);
  // The window lost the activation: the control that had the focus is kept.
  void OnDeactivated(std::optional<std::size_t> focused) { remembered_ = focused; }
  // A press into the inactive window: the pressed control keeps the focus
  // when the activation comes, if it takes one by a click.
  void OnPressedWhileInactive(std::size_t control, const ControlState& state);
  // The program focused a control while the window was not active.
  void Remember(std::size_t control) { remembered_ = control; }

 private:
  bool CanFocus(std::size_t control, const ControlState& state) const;

  const WindowForm& form_;
  std::optional<std::size_t> remembered_;
};

}  // namespace kavoro

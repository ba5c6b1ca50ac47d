/*
 * Makes focus choices from the form's table alone, asking about enablement and visibility through
 * ControlState callbacks. TabChain keeps the TAB stops that take focus and orders them. FocusRule
 * keeps one remembered index, which is set on deactivation, on a press into the inactive window,
 * or by Remember. OnActivated uses up that index and falls back to FirstFocusControl.
 */
#include "runtime/window/focus_rule.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace kavoro {

bool TakesFocus(ControlKind kind) { return kind == ControlKind::EditBox || kind == ControlKind::PushButton; }

std::vector<std::size_t> TabChain(const WindowForm& form) {
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    if (TakesFocus(form.controls[i].kind) && form.controls[i].tabStop) stops.push_back(i);
  }
  // The stable sort keeps control order among stops whose tab order, top and left are all equal.
  std::stable_sort(stops.begin(), stops.end(), [&](std::size_t a, std::size_t b) {
    const ControlForm& first = form.controls[a];
    const ControlForm& second = form.controls[b];
    return std::tie(first.tabOrder, first.top, first.left) < std::tie(second.tabOrder, second.top, second.left);
  });
  return stops;
}

bool FocusRule::CanFocus(std::size_t control, const ControlState& state) const {
  return control < form_.controls.size() && TakesFocus(form_.controls[control].kind) && state.enabled(control) &&
         state.visible(control);
}

std::optional<std::size_t> FocusRule::FirstFocusControl(const ControlState& state) const {
  std::optional<std::size_t> chosen;
  // Walking backwards with a strict less-than keeps the first control met among equals: with tab
  // order 0 at indices 0 and 1, index 1 wins.
  for (std::size_t i = form_.controls.size(); i-- > 0;) {
    if (!form_.controls[i].tabStop || !CanFocus(i, state)) continue;
    if (!chosen || form_.controls[i].tabOrder < form_.controls[*chosen].tabOrder) chosen = i;
  }
  return chosen;
}

std::optional<std::size_t> FocusRule::OnActivated(const ControlState& state) {
  // The exchange clears the memory even when the remembered control no longer qualifies.
  const std::optional<std::size_t> remembered = std::exchange(remembered_, std::nullopt);
  if (remembered && CanFocus(*remembered, state)) return remembered;
  return FirstFocusControl(state);
}

void FocusRule::OnPressedWhileInactive(std::size_t control, const ControlState& state) {
  if (CanFocus(control, state)) remembered_ = control;
}

}  // namespace kavoro

/*
 * Routes a backend window's events to the routines a form binds, each through Program::Deliver,
 * and keeps the focus rule informed of activation, deactivation and presses while inactive. The
 * constructor indexes each ControlEvents by the position of its control, so an event finds its
 * routines directly. Closed takes effect once; the destructor calls it when the window is still
 * open.
 */
#include "runtime/window/loaded_form.h"

#include "runtime/window/form_check.h"
#include "runtime/window/program.h"

namespace kavoro {

LoadedForm::LoadedForm(Program& program, const WindowForm& form)
    : program_(program), form_(form), events_(form.controls.size(), nullptr), focus_(form) {
  // ControlIndex is dereferenced unchecked, so every events entry must name a control of the form.
  for (const ControlEvents& events : form.events) events_[*ControlIndex(form, events.control)] = &events;
}

LoadedForm::~LoadedForm() {
  // A window destroyed while open closes with it.
  if (open_) Closed();
}

void LoadedForm::SetBusy(bool busy) { window_->SetBusy(busy); }

bool LoadedForm::IsBusy() const { return window_->IsBusy(); }

ControlState LoadedForm::State() const {
  return {[this](std::size_t control) { return window_->IsEnabled(control); },
          [this](std::size_t control) { return window_->IsVisible(control); }};
}

void LoadedForm::Deliver(const std::function<void()>& routine) { program_.Deliver(routine); }

void LoadedForm::LeftButtonPressed(std::size_t control, int x, int y, int keys) {
  const ControlEvents* events = EventsOf(control);
  // The routine receives the press position and the key state as the window reported them.
  if (events && events->leftButtonPressed) Deliver([&] { events->leftButtonPressed(x, y, keys); });
}

void LoadedForm::Clicked(std::size_t control) {
  if (const ControlEvents* events = EventsOf(control)) Deliver(events->clicked);
}

void LoadedForm::GotFocus(std::size_t control) {
  if (const ControlEvents* events = EventsOf(control)) Deliver(events->gotFocus);
}

void LoadedForm::EnterPressed(std::size_t control) {
  if (const ControlEvents* events = EventsOf(control)) Deliver(events->enterPressed);
}

bool LoadedForm::FunctionKeyPressed(int functionKey) {
  for (const KeyEvents& key : form_.keys) {
    // The first key entry with this number is delivered; false leaves an unbound key to the
    // caller.
    if (key.functionKey != functionKey) continue;
    Deliver(key.pressed);
    return true;
  }
  return false;
}

void LoadedForm::Activated() {
  // The rule picks a target from the controls' current enabled and visible state; with none, the
  // focus is left alone.
  if (const auto target = focus_.OnActivated(State())) window_->Focus(*target, false);
}

void LoadedForm::Deactivated(std::optional<std::size_t> focused) { focus_.OnDeactivated(focused); }

void LoadedForm::PressedWhileInactive(std::size_t control) { focus_.OnPressedWhileInactive(control, State()); }

bool LoadedForm::Closing() {
  bool mayClose = true;
  // Closing is allowed unless the form's closing routine runs and refuses; it is skipped when the
  // program has stopped events.
  if (form_.closing && !program_.EventsStopped()) Deliver([&] { mayClose = form_.closing(); });
  return mayClose;
}

void LoadedForm::Closed() {
  // A second call, such as from the destructor after a close, reports nothing again to the
  // program.
  if (!open_) return;
  open_ = false;
  program_.WindowClosed();
}

}  // namespace kavoro

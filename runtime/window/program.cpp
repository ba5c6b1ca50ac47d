/*
 * Loads window forms into backend windows and runs the backend's loop while any window is open.
 * Load checks the form, builds a plan of UTF-8 texts, colours, caption indices and TAB chain,
 * shows the window and counts it; WindowClosed uncounts it and quits the loop at zero. Report
 * turns the first runtime error from Deliver into a stop: later events are dropped and Run returns
 * kRuntimeErrorStatus.
 */
#include "runtime/window/program.h"

#include <cstdio>

#include "runtime/text/utf8.h"
#include "runtime/window/control_colours.h"
#include "runtime/window/focus_rule.h"
#include "runtime/window/form_check.h"
#include "runtime/window/message_box.h"
#include "runtime/window/text_boundary.h"

namespace kavoro {

namespace {

// The plan keeps pointers into the form and its controls rather than copies.
WindowPlan PlanWindow(const WindowForm& form) {
  WindowPlan plan;
  plan.form = &form;
  plan.caption = Utf8FromGbk(form.caption);
  plan.face = kClassicFace;
  for (const ControlForm& control : form.controls) {
    ControlPlan& shown = plan.controls.emplace_back();
    shown.form = &control;
    shown.text = ToControlText(control.text, control);
    shown.accessibleName = Utf8FromGbk(control.accessibleName);
    shown.accessibleDescription = Utf8FromGbk(control.accessibleDescription);
    if (!control.caption.empty()) shown.caption = ControlIndex(form, control.caption);
    const ControlColours colours = ColoursOf(control);
    shown.textColour = colours.text;
    shown.background = colours.background;
  }
  plan.tabChain = TabChain(form);
  return plan;
}

}  // namespace

std::expected<std::unique_ptr<LoadedForm>, FormError> Program::Load(const WindowForm& form) {
  if (auto fault = CheckForm(form)) return std::unexpected(std::move(*fault));
  std::unique_ptr<LoadedForm> loaded(new LoadedForm(*this, form));
  std::string why;
  // On failure the backend fills why, which the returned error carries.
  loaded->window_ = backend_.CreateWindow(PlanWindow(form), *loaded, why);
  if (!loaded->window_) return std::unexpected(FormError{FormErrorCode::WindowSystem, {}, why});
  // Chosen before the window shows, so that the first activation finds it.
  if (const auto first = loaded->focus_.FirstFocusControl(loaded->State())) loaded->window_->Focus(*first, false);
  loaded->window_->Show();
  loaded->open_ = true;
  ++windowsOpen_;
  // Delivered once the window is shown and counted; an error it raises still returns the loaded
  // form.
  if (form.created) Deliver(form.created);
  return loaded;
}

int Program::Run() {
  // An error reported before the loop, such as from a created event, skips the loop entirely.
  if (stopped_) return kRuntimeErrorStatus;
  if (windowsOpen_ == 0) return 0;
  running_ = true;
  const int status = backend_.Run();
  running_ = false;
  // stopped_ overrides the backend's status, so a reported error always yields
  // kRuntimeErrorStatus.
  return stopped_ ? kRuntimeErrorStatus : status;
}

void Program::WindowClosed() {
  --windowsOpen_;
  // A window closed before Run only lowers the count; after a report, Report has already quit the
  // loop.
  if (windowsOpen_ == 0 && running_ && !stopped_) backend_.Quit(0);
}

void Program::Deliver(const std::function<void()>& routine) {
  if (!routine || stopped_) return;
  if (auto error = CatchRuntimeError(routine)) Report(*error);
}

void Program::Report(const RuntimeError& error) {
  if (stopped_) return;  // the first error is the one reported
  stopped_ = true;
  const std::string report = Utf8FromGbk(error.Report().View());
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  MessageBoxPlan box = PlanMessageBox(error.Report(), kMessageBoxIconStop, std::nullopt);
  box.title = "错误";
  backend_.ShowMessageBox(box);
  if (running_) backend_.Quit(kRuntimeErrorStatus);
}

int Program::ShowMessageBox(const Text& text, int style, const std::optional<Text>& title) {
  return backend_.ShowMessageBox(PlanMessageBox(text, style, title));
}

void Program::CopyToClipboard(const Text& text) { backend_.CopyToClipboard(Utf8FromGbk(text.View())); }

bool Program::OpenAddress(const Text& address) { return backend_.OpenAddress(Utf8FromGbk(address.View())); }

}  // namespace kavoro

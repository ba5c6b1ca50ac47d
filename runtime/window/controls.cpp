/*
 * Typed handles to a form's controls, each holding its form and its control index. Every read and
 * write goes through Window(), which asserts that the form loaded and that the call runs on the
 * window's thread, then forwards by index to the backend window. Texts pass through ToControlText
 * and FromControlText on the way. ControlBinder::Find looks up a control by name and kind and
 * keeps the first failure.
 */
#include "runtime/window/controls.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "runtime/text/utf8.h"
#include "runtime/window/form_check.h"
#include "runtime/window/loaded_form.h"
#include "runtime/window/program.h"
#include "runtime/window/text_boundary.h"

namespace kavoro {

BackendWindow& ControlHandle::Window() const {
  assert(form_ && "a handle taken from a form that failed to load");
  assert(form_->program_.Backend().IsWindowThread() && "controls are used on the window's thread only");
  return *form_->window_;
}

const ControlForm& ControlHandle::Form() const { return form_->form_.controls[index_]; }

void ControlHandle::SetEnabled(bool enabled) const { Window().SetEnabled(index_, enabled); }

bool ControlHandle::IsEnabled() const { return Window().IsEnabled(index_); }

void ControlHandle::SetVisible(bool visible) const { Window().SetVisible(index_, visible); }

bool ControlHandle::IsVisible() const { return Window().IsVisible(index_); }

void TextControl::SetText(const Text& text) const { Window().SetText(index_, ToControlText(text.View(), Form())); }

Text TextControl::GetText() const { return FromControlText(Window().Text(index_), Form()); }

void FocusableControl::Focus(FocusSelection selection) const {
  BackendWindow& window = Window();
  // A message box that has just closed gives the activation back later, and
  // with it the focus to the control remembered then.
  if (!window.IsActive()) form_->focus_.Remember(index_);
  window.Focus(index_, selection == FocusSelection::AllText);
}

bool FocusableControl::HasFocus() const { return Window().Focused() == index_; }

void PictureBox::SetPicture(std::optional<Picture> picture) const { Window().SetPicture(index_, std::move(picture)); }

void ProgressBar::SetProgress(std::optional<int> percent) const {
  // Out-of-range percents are clamped, so 150 becomes 100 and -5 becomes 0; none passes through
  // for the busy bar.
  Window().SetProgress(index_, percent ? std::optional(std::clamp(*percent, 0, 100)) : std::nullopt);
}

std::optional<std::size_t> ControlBinder::Find(std::string_view name, ControlKind kind) {
  const std::optional<std::size_t> index = ControlIndex(form_.Form(), name);
  // Once a failure is kept, later lookups return their index unchecked and leave that failure as
  // it is, so the error names the first bad control.
  if (failure_) return index;
  if (!index) {
    failure_ = FormError{FormErrorCode::UnknownName, std::string(name),
                         "control \"" + Utf8FromGbk(name) + "\": not in the form"};
  } else if (form_.Form().controls[*index].kind != kind) {
    failure_ = FormError{FormErrorCode::WrongKind, std::string(name),
                         "control \"" + Utf8FromGbk(name) + "\": of another kind"};
  }
  return failure_ ? std::nullopt : index;
}

}  // namespace kavoro

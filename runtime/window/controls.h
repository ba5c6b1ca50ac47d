#pragma once
// Typed handles of a loaded form's controls, taken once when the form is
// loaded (ControlBinder) and used on the window's thread only. A handle is
// valid while its form lives; its owner holds both.

#include <optional>
#include <string_view>

#include "runtime/picture/picture.h"
#include "runtime/text/text.h"
#include "runtime/window/form.h"
#include "runtime/window/form_error.h"

namespace kavoro {

class LoadedForm;
class BackendWindow;

class ControlHandle {
 public:
  // Whether the control takes input (a disabled one shows greyed), and
  // whether it is shown at all.
  void SetEnabled(bool enabled) const;
  bool IsEnabled() const;
  void SetVisible(bool visible) const;
  bool IsVisible() const;

 protected:
  ControlHandle() = default;
  ControlHandle(LoadedForm* form, std::size_t index) : form_(form), index_(index) {}
  BackendWindow& Window() const;
  const ControlForm& Form() const;

  LoadedForm* form_ = nullptr;
  std::size_t index_ = 0;

  friend class ControlBinder;
};

// Controls with a text the program reads and writes: the text as the user
// sees it, GBK; an empty control gives the absent text, a character GBK
// cannot hold reads as "?". The absent and the empty text both empty it.
// Controls that break lines (multi-line edit boxes, labels) give their line
// breaks as CR LF and take CR LF, a lone CR or a lone LF.
class TextControl : public ControlHandle {
 public:
  void SetText(const Text& text) const;
  Text GetText() const;

 protected:
  using ControlHandle::ControlHandle;
};

class Label : public TextControl {
 public:
  static constexpr ControlKind kKind = ControlKind::Label;
  Label() = default;

 private:
  using TextControl::TextControl;
  friend class ControlBinder;
};

enum class FocusSelection { Caret, AllText };

class FocusableControl : public TextControl {
 public:
  // Puts the keyboard focus into the control; while its window is not
  // active, the window gives the control the focus when it is activated
  // again. AllText selects an edit box's whole text, so that screen readers
  // read it out and copying takes it.
  void Focus(FocusSelection selection = FocusSelection::Caret) const;
  bool HasFocus() const;

 protected:
  using TextControl::TextControl;
};

class EditBox : public FocusableControl {
 public:
  static constexpr ControlKind kKind = ControlKind::EditBox;
  EditBox() = default;

 private:
  using FocusableControl::FocusableControl;
  friend class ControlBinder;
};

class PushButton : public FocusableControl {
 public:
  static constexpr ControlKind kKind = ControlKind::PushButton;
  PushButton() = default;

 private:
  using FocusableControl::FocusableControl;
  friend class ControlBinder;
};

class PictureBox : public ControlHandle {
 public:
  static constexpr ControlKind kKind = ControlKind::PictureBox;
  PictureBox() = default;

  // Replaces the picture (decoded already, see DecodeForPictureBox); none
  // leaves the box empty.
  void SetPicture(std::optional<Picture> picture) const;

 private:
  using ControlHandle::ControlHandle;
  friend class ControlBinder;
};

class ProgressBar : public ControlHandle {
 public:
  static constexpr ControlKind kKind = ControlKind::ProgressBar;
  ProgressBar() = default;

  // The whole percent done (clamped to 0 to 100), or none for work under way
  // whose amount is unknown, which the bar shows as busy.
  void SetProgress(std::optional<int> percent) const;

 private:
  using ControlHandle::ControlHandle;
  friend class ControlBinder;
};

// Takes handles of a form just loaded; a name the form does not hold, or a
// control of another kind, is the load's failure, with the name.
class ControlBinder {
 public:
  explicit ControlBinder(LoadedForm& form) : form_(form) {}

  template <typename Handle>
  Handle Take(std::string_view name) {
    const std::optional<std::size_t> index = Find(name, Handle::kKind);
    return index ? Handle(&form_, *index) : Handle();
  }

  // The first failure, or none.
  const std::optional<FormError>& Failure() const { return failure_; }

 private:
  std::optional<std::size_t> Find(std::string_view name, ControlKind kind);

  LoadedForm& form_;
  std::optional<FormError> failure_;
};

}  // namespace kavoro

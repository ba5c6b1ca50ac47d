/*
 * Checks a form in a fixed order and returns the first fault found. It checks the window's name
 * and size, then its function keys, then each control's name, size and uniqueness, then captions,
 * then event targets. Control faults carry the offending GBK name and a UTF-8 detail built by
 * Fault. Window faults leave the control empty.
 */
#include "runtime/window/form_check.h"

#include <set>
#include <string>

#include "runtime/text/utf8.h"

namespace kavoro {

namespace {

FormError Fault(FormErrorCode code, std::string_view control, std::string_view what) {
  std::string detail = "control \"" + Utf8FromGbk(control) + "\": ";
  detail += what;
  return {code, std::string(control), std::move(detail)};
}

}  // namespace

std::optional<std::size_t> ControlIndex(const WindowForm& form, std::string_view name) {
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    // Once the duplicate check has passed, names are unique, so the first match is the only one.
    if (form.controls[i].name == name) return i;
  }
  return std::nullopt;
}

std::optional<FormError> CheckForm(const WindowForm& form) {
  if (form.name.empty() || form.outerWidth <= 0 || form.outerHeight <= 0) {
    return FormError{FormErrorCode::BadWindow, {}, "window \"" + Utf8FromGbk(form.name) + "\": no name or no size"};
  }
  for (const KeyEvents& key : form.keys) {
    // The default functionKey of 0 fails here and reports "F0 is no function key".
    if (key.functionKey < 1 || key.functionKey > 12) {
      return FormError{FormErrorCode::BadWindow, {},
                       "window \"" + Utf8FromGbk(form.name) + "\": F" + std::to_string(key.functionKey) +
                           " is no function key"};
    }
  }
  std::set<std::string_view> names;
  for (const ControlForm& control : form.controls) {
    if (control.name.empty()) return Fault(FormErrorCode::BadControl, control.name, "a control without a name");
    // Zero width or height passes; only negative sizes fail.
    if (control.width < 0 || control.height < 0) return Fault(FormErrorCode::BadControl, control.name, "a negative size");
    // The insert fails on a repeated name; the same set serves the event check below.
    if (!names.insert(control.name).second) return Fault(FormErrorCode::BadControl, control.name, "named twice");
  }
  for (const ControlForm& control : form.controls) {
    if (control.caption.empty()) continue;
    const auto caption = ControlIndex(form, control.caption);
    if (!caption) return Fault(FormErrorCode::UnknownName, control.caption, "captions a control but is not in the form");
    if (form.controls[*caption].kind != ControlKind::Label) {
      return Fault(FormErrorCode::WrongKind, control.caption, "captions a control but is no label");
    }
  }
  for (const ControlEvents& events : form.events) {
    if (!names.count(events.control)) {
      return Fault(FormErrorCode::UnknownName, events.control, "has events but is not in the form");
    }
  }
  return std::nullopt;
}

}  // namespace kavoro

#pragma once
// The checks a form passes before anything of it is created.

#include <optional>

#include "runtime/window/form.h"
#include "runtime/window/form_error.h"

namespace kavoro {

// The first fault of the form, or none.
std::optional<FormError> CheckForm(const WindowForm& form);

// The control of that form name; none when the form has none.
std::optional<std::size_t> ControlIndex(const WindowForm& form, std::string_view name);

}  // namespace kavoro

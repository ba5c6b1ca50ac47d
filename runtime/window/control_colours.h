#pragma once
// The colours a form fixes. A control whose text colour the form fixes gets
// its background from the form as well, so that no theme can set one
// without the other: a dark theme would otherwise draw the form's black
// label texts on its own dark grey. The window's face is fixed for the same
// reason, so that a label never sits as a light patch on a dark window.

#include <optional>

#include "runtime/window/backend.h"
#include "runtime/window/form.h"

namespace kavoro {

// The classic light face of dialogs, behind labels and picture boxes.
inline constexpr Colour kClassicFace = 0xF0F0F0;
inline constexpr Colour kEditBoxBackground = 0xFFFFFF;

struct ControlColours {
  Colour text = 0x000000;
  // None: the toolkit's own (push buttons, progress bars), whose text
  // colour the form does not fix either.
  std::optional<Colour> background;
};

ControlColours ColoursOf(const ControlForm& control);

}  // namespace kavoro

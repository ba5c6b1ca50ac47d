#include "runtime/window/control_colours.h"

namespace kavoro {

ControlColours ColoursOf(const ControlForm& control) {
  switch (control.kind) {
    case ControlKind::Label:
      return {control.textColour, kClassicFace};
    case ControlKind::EditBox:
      return {control.textColour, kEditBoxBackground};
    case ControlKind::PictureBox:
      return {0x000000, kClassicFace};  // the border, and the face where the picture is transparent
    case ControlKind::PushButton:
    case ControlKind::ProgressBar:
      break;
  }
  return {control.textColour, std::nullopt};
}

}  // namespace kavoro

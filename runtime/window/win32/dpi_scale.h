#pragma once
// Forms are laid out in pixels at 96 DPI; a window takes its monitor's DPI
// (the program is per-monitor DPI aware through its manifest).

#include "runtime/window/win32/windows_api.h"

namespace kavoro {

inline int ScaleToDpi(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

}  // namespace kavoro

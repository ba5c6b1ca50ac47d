/*
 * Returns the Win32 window backend whenever the program asks for one.
 */
#include "app/window_backend.h"
#include "runtime/window/win32/win32_backend.h"

namespace kavoro {

std::unique_ptr<WindowBackend> MakeWindowBackend() { return MakeWin32Backend(); }

}  // namespace kavoro

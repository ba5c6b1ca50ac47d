/*
 * Returns the Qt window backend whenever the program asks for one.
 */
#include "app/window_backend.h"
#include "runtime/window/qt/qt_backend.h"

namespace kavoro {

std::unique_ptr<WindowBackend> MakeWindowBackend() { return MakeQtBackend(); }

}  // namespace kavoro

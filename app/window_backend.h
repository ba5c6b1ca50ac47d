#pragma once
// The window backend of the platform the program is built for: Qt on
// Linux, Win32 on Windows (app/CMakeLists.txt chooses the file).

#include <memory>

#include "runtime/window/backend.h"

namespace kavoro {

std::unique_ptr<WindowBackend> MakeWindowBackend();

}  // namespace kavoro

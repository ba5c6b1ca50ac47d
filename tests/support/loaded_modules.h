#pragma once
// The files of the shared objects or DLLs loaded into this process, one a
// line: from /proc/self/maps on Linux (loaded_modules_posix.cpp), from the
// process's module list on Windows (loaded_modules_win32.cpp).

#include <string>

namespace kavoro {

std::string LoadedModules();

}  // namespace kavoro

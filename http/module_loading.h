#pragma once
// Loading a module of the program's own: dlopen on Linux
// (module_loading_posix.cpp), LoadLibraryW on Windows
// (module_loading_win32.cpp).

#include <string>

namespace kavoro::net {

// The folder of the running program, with its separator at the end; empty
// when the system does not say.
std::string ProgramFolder();

// The address of `symbol` in the module at `path` (UTF-8), which stays
// loaded for the rest of the process; null when the module cannot be loaded
// or lacks the symbol.
void* ModuleSymbol(const std::string& path, const char* symbol);

}  // namespace kavoro::net

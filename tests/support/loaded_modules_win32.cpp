/*
 * Lists the full paths of the modules loaded in this process, one per line, using
 * EnumProcessModules and GetModuleFileNameA.
 */
#include <windows.h>
#include <psapi.h>

#include <vector>

#include "tests/support/loaded_modules.h"

namespace kavoro {

std::string LoadedModules() {
  std::vector<HMODULE> modules(256);
  DWORD needed = 0;
  // needed reports the bytes the whole list takes, so 300 modules lead to a second pass with room
  // for 300.
  while (EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                            &needed) &&
         needed > modules.size() * sizeof(HMODULE)) {
    modules.resize(needed / sizeof(HMODULE));
  }
  std::string names;
  // Bounding by both counts keeps reads inside the vector when the last call failed with needed
  // left larger.
  for (std::size_t i = 0; i < needed / sizeof(HMODULE) && i < modules.size(); ++i) {
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(modules[i], name, sizeof name);
    names.append(name, length).append("\n");
  }
  return names;
}

}  // namespace kavoro

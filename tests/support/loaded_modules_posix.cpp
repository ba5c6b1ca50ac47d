/*
 * Reads /proc/self/maps whole and returns its text; a file that cannot be opened gives an empty
 * string.
 */
#include <fstream>
#include <sstream>

#include "tests/support/loaded_modules.h"

namespace kavoro {

std::string LoadedModules() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

}  // namespace kavoro

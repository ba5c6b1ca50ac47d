/*
 * Uses std::filesystem::remove_all and discards its error, so whatever cannot be removed stays in
 * place.
 */
#include "tests/support/remove_tree.h"

#include <system_error>

namespace kavoro {

void RemoveTree(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace kavoro

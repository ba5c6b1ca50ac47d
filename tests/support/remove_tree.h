#pragma once
// Removes a folder and all it holds, however deep: on Windows a tree past
// MAX_PATH, which std::filesystem::remove_all cannot walk there.

#include <filesystem>

namespace kavoro {

// Quietly: what cannot be removed stays.
void RemoveTree(const std::filesystem::path& folder);

}  // namespace kavoro

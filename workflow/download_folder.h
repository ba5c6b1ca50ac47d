#pragma once
// Where a download goes when the user names no folder: the desktop's
// download folder (XDG_DOWNLOAD_DIR), else ~/Downloads, else the home folder.

#include <string>

namespace kavoro {

// What the rule reads of the process's environment; passed in, so that the
// rule can be tried with any.
struct FolderEnvironment {
  std::string home;           // HOME
  std::string configHome;     // XDG_CONFIG_HOME; empty for ~/.config
  std::string downloadDir;    // XDG_DOWNLOAD_DIR
};

FolderEnvironment FolderEnvironmentOfProcess();

// The first of these that is a folder: XDG_DOWNLOAD_DIR as user-dirs.dirs
// sets it (its "$HOME/..." or absolute form), else as the environment sets
// it, else HOME/Downloads; HOME when none is, or "." without a HOME.
std::string DefaultDownloadFolder(const FolderEnvironment& environment);

}  // namespace kavoro

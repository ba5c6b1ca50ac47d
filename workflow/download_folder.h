#pragma once
// Where a download goes when the user names no folder: the desktop's
// download folder (XDG_DOWNLOAD_DIR; on Windows the known folder Downloads),
// else ~/Downloads, else the home folder. download_folder.cpp holds the
// desktop's rule, download_folder_win32.cpp Windows'.

#include <string>
#include <string_view>

namespace kavoro {

// What the rule reads of the process's environment; passed in, so that the
// rule can be tried with any.
struct FolderEnvironment {
  std::string home;           // HOME; on Windows the user's profile folder
  std::string configHome;     // XDG_CONFIG_HOME; empty for ~/.config; unused on Windows
  std::string downloadDir;    // XDG_DOWNLOAD_DIR; on Windows FOLDERID_Downloads
};

FolderEnvironment FolderEnvironmentOfProcess();

// The first of these that is a folder: XDG_DOWNLOAD_DIR as user-dirs.dirs
// sets it (its "$HOME/..." or absolute form), else as the environment sets
// it, else HOME/Downloads; HOME when none is, or "." without a HOME. On
// Windows: FOLDERID_Downloads, else the profile's Downloads, else the profile.
std::string DefaultDownloadFolder(const FolderEnvironment& environment);

// The rule in a few words, for a program's --help.
std::string_view DefaultDownloadFolderWords();

}  // namespace kavoro

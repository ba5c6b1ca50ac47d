/*
 * Works out the default download folder on desktops that follow the XDG user-dirs convention. The
 * rule reads a FolderEnvironment instead of the process's variables, so DefaultDownloadFolder can
 * be run with any values; FolderEnvironmentOfProcess fills one from HOME, XDG_CONFIG_HOME and
 * XDG_DOWNLOAD_DIR. A candidate is kept only if stat shows that it is a folder.
 */
#include "workflow/download_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

namespace kavoro {
namespace {

bool IsFolder(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a folder passes, while an empty path never does.
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both give "".
  return value ? value : "";
}

// A line XDG_DOWNLOAD_DIR="$HOME/sub" or XDG_DOWNLOAD_DIR="/abs" of
// user-dirs.dirs; the file admits no other form.
std::optional<std::string> ReadUserDirsLine(std::string_view line, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
  const std::size_t start = line.find_first_not_of(" \t");
  // Leading blanks and tabs are skipped, and the key, opening quote included, must then start what
  // remains, so comment lines and other keys give nothing.
  if (start == std::string_view::npos || line.substr(start).rfind(kKey, 0) != 0) return std::nullopt;
  std::string_view value = line.substr(start + kKey.size());
  const std::size_t quote = value.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  value = value.substr(0, quote);
  if (value.starts_with("$HOME")) {
    const std::string_view rest = value.substr(5);
    // "$HOME" must be followed by nothing or by a slash. With HOME "/home/u", "$HOME/Dl" gives
    // "/home/u/Dl" and "$HOME" gives "/home/u", while "$HOMEx" gives nothing.
    if (home.empty() || (!rest.empty() && rest.front() != '/')) return std::nullopt;
    return home + std::string(rest);
  }
  // Any other value must be an absolute path; a relative one is dropped.
  if (!value.starts_with('/')) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> UserDirsDownloadFolder(const FolderEnvironment& environment) {
  std::string configHome = environment.configHome;
  if (configHome.empty()) {
    if (environment.home.empty()) return std::nullopt;
    // An empty XDG_CONFIG_HOME means ~/.config, and without a HOME there is no file to read.
    configHome = environment.home + "/.config";
  }
  std::ifstream file(configHome + "/user-dirs.dirs");
  std::optional<std::string> found;
  // A file that cannot be opened yields no lines, and when several lines match, the last one wins.
  for (std::string line; std::getline(file, line);) {
    if (auto folder = ReadUserDirsLine(line, environment.home)) found = std::move(folder);
  }
  return found;
}

}  // namespace

FolderEnvironment FolderEnvironmentOfProcess() {
  return {Variable("HOME"), Variable("XDG_CONFIG_HOME"), Variable("XDG_DOWNLOAD_DIR")};
}

std::string DefaultDownloadFolder(const FolderEnvironment& environment) {
  // user-dirs.dirs comes first, then the environment's XDG_DOWNLOAD_DIR when it is absolute; each
  // counts only if it is a folder at the time of the call.
  if (auto folder = UserDirsDownloadFolder(environment); folder && IsFolder(*folder)) return *folder;
  if (environment.downloadDir.starts_with('/') && IsFolder(environment.downloadDir)) return environment.downloadDir;
  if (!environment.home.empty()) {
    const std::string downloads = environment.home + "/Downloads";
    // HOME itself is returned without any check that it is a folder.
    return IsFolder(downloads) ? downloads : environment.home;
  }
  // The current folder is used when there is no HOME.
  return ".";
}

std::string_view DefaultDownloadFolderWords() { return "XDG_DOWNLOAD_DIR, else ~/Downloads, else home"; }

}  // namespace kavoro

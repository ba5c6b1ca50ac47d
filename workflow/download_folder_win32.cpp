/*
 * Gives Windows the same default-folder rule, with known folders in place of environment
 * variables. FolderEnvironmentOfProcess fills home and downloadDir from the profile and Downloads
 * known folders, and DefaultDownloadFolder tries them in turn.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "runtime/text/wide_text.h"
#include "workflow/download_folder.h"
#include "workflow/win32_paths.h"

namespace kavoro {
namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  // A failed lookup leaves the result empty, which IsFolder rejects; the returned buffer is freed
  // either way.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) folder = Utf8FromWide(path);
  CoTaskMemFree(path);
  return folder;
}

bool IsFolder(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

FolderEnvironment FolderEnvironmentOfProcess() {
  // configHome stays empty, since nothing on Windows reads it.
  return {KnownFolder(FOLDERID_Profile), "", KnownFolder(FOLDERID_Downloads)};
}

std::string DefaultDownloadFolder(const FolderEnvironment& environment) {
  if (IsFolder(environment.downloadDir)) return environment.downloadDir;
  if (!environment.home.empty()) {
    const std::string downloads = environment.home + "\\Downloads";
    return IsFolder(downloads) ? downloads : environment.home;
  }
  return ".";
}

std::string_view DefaultDownloadFolderWords() { return "the Downloads folder"; }

}  // namespace kavoro

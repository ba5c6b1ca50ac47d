/*
 * Checks on Windows whether a folder can take downloads. The UTF-8 path is widened, and its
 * attributes tell a missing path apart from a file. A probe file is then made in the folder and
 * deleted as its handle closes, since only a real create shows what the access list allows.
 */
#include <windows.h>

#include <string>

#include "workflow/folder_check.h"

namespace kavoro {
namespace {

// An empty input returns empty without calling the conversion. The first call measures the size,
// and the second fills the string.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Reason(DWORD error) { return "Windows error " + std::to_string(error); }

}  // namespace

std::optional<FolderRefusal> CheckDownloadFolder(const std::string& folder) {
  const std::wstring path = Wide(folder);
  // An empty path skips the call and counts as path-not-found, so an empty folder name is reported
  // Missing.
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = path.empty() ? ERROR_PATH_NOT_FOUND : GetLastError();
    // Any other failure, such as access denied, is reported as not writable.
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return FolderRefusal{missing ? FolderProblem::Missing : FolderProblem::NotWritable, Reason(error)};
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderRefusal{FolderProblem::NotAFolder, "not a directory"};
  // Windows decides from the folder's access list, which only a try reads
  // right: a hidden file that goes when it is closed.
  const std::wstring probe = path + L"\\.kavoro-write-check-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE file =
      CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FolderRefusal{FolderProblem::NotWritable, Reason(GetLastError())};
  // The delete-on-close flag removes the probe here.
  CloseHandle(file);
  return std::nullopt;
}

}  // namespace kavoro

#include "tests/support/remove_tree.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace kavoro {
namespace {

// `path` in the \\?\ form, which every wide call takes past MAX_PATH.
void RemoveLong(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                          nullptr, 0);
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      // A link to a folder is removed, never followed.
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveLong(inner);
      } else {
        // Clears read-only and other attributes that would make the delete fail.
        SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          // A directory reaching this branch is a reparse point, and RemoveDirectoryW removes the
          // link itself.
          RemoveDirectoryW(inner.c_str());
        } else {
          DeleteFileW(inner.c_str());
        }
      }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
  }
  // Runs once the contents are handled; it fails quietly if any entry remained.
  RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::filesystem::path& folder) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
  // If no absolute path can be formed, the tree is left in place.
  if (ignored) return;
  std::wstring path = absolute.wstring();
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  // A UNC path \\server\share becomes \\?\UNC\server\share, and C:\x becomes \\?\C:\x.
  RemoveLong(path.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + path.substr(2) : L"\\\\?\\" + path);
}

}  // namespace kavoro

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "workflow/folder_check.h"

namespace kavoro {

std::optional<FolderRefusal> CheckDownloadFolder(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return FolderRefusal{missing ? FolderProblem::Missing : FolderProblem::NotWritable, std::strerror(errno)};
  }
  if (!S_ISDIR(status.st_mode)) return FolderRefusal{FolderProblem::NotAFolder, "not a directory"};
  // As the download itself checks the folder: with the effective IDs, and
  // a read-only mount refused too.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return FolderRefusal{FolderProblem::NotWritable, std::strerror(errno)};
  }
  return std::nullopt;
}

}  // namespace kavoro

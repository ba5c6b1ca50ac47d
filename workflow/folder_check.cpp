#include "workflow/folder_check.h"

#include "workflow/download_disk.h"

namespace kavoro {

std::optional<FolderRefusal> CheckDownloadFolder(const std::string& folder) {
  // The download opens its folder the same way, so a folder taken here is
  // one a download can write in.
  const auto opened = DownloadFolder::Open(folder);
  if (opened) return std::nullopt;
  switch (opened.error().code) {
    case DiskErrorCode::Missing: return FolderRefusal{FolderProblem::Missing, opened.error().reason};
    case DiskErrorCode::NotFolder: return FolderRefusal{FolderProblem::NotAFolder, opened.error().reason};
    default: return FolderRefusal{FolderProblem::NotWritable, opened.error().reason};
  }
}

std::string FolderRefusalText(const std::string& folder, const FolderRefusal& refusal) {
  const std::string named = "the download folder '" + folder + "'";
  switch (refusal.problem) {
    case FolderProblem::Missing: return named + " does not exist";
    case FolderProblem::NotAFolder: return named + " is not a folder";
    case FolderProblem::NotWritable: return named + " cannot be written: " + refusal.reason;
  }
  return named + " cannot be used: " + refusal.reason;
}

}  // namespace kavoro

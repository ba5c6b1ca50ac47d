#pragma once
// Whether a folder can take downloads: checked as a program starts, so that
// a folder that cannot is refused before a captcha is spent.

#include <optional>
#include <string>

namespace kavoro {

enum class FolderProblem {
  Missing,      // nothing by that name
  NotAFolder,   // a file, or something else that is no folder
  NotWritable,  // no file can be made in it: permissions, a read-only file system
};

struct FolderRefusal {
  FolderProblem problem = FolderProblem::Missing;
  std::string reason;  // the system's, in English
};

// None when files can be made in `folder`.
std::optional<FolderRefusal> CheckDownloadFolder(const std::string& folder);

// "the download folder '/srv/x' does not exist", for a refused command line.
std::string FolderRefusalText(const std::string& folder, const FolderRefusal& refusal);

}  // namespace kavoro

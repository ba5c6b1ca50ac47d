#include "workflow/folder_check.h"

namespace kavoro {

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

// Whether a folder can take downloads, on folders made by the test.

#include "workflow/folder_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "tests/support/scratch_folder.h"

using namespace kavoro;

namespace {

// The plain file written in SetUp lets the cases test a path that is a file and a path that goes
// through a file.
class FolderCheckTest : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(root_ + "/file") << "a file"; }

  const ScratchFolder scratch_;
  const std::string root_ = scratch_.Path();
  const std::string folder_ = scratch_.Made("folder");
};

TEST_F(FolderCheckTest, OnlyAFolderThatExistsIsTaken) {
  struct Case {
    std::string folder;
    std::optional<FolderProblem> problem;
    std::string text;
  };
  // A trailing slash is still accepted as the folder. A path below a plain file counts as Missing,
  // not NotAFolder. An empty path is Missing, and its text quotes it as ''.
  const Case cases[] = {
      {folder_, std::nullopt, ""},
      {folder_ + "/", std::nullopt, ""},
      {root_ + "/missing", FolderProblem::Missing, "the download folder '" + root_ + "/missing' does not exist"},
      {root_ + "/file/below", FolderProblem::Missing, "the download folder '" + root_ + "/file/below' does not exist"},
      {"", FolderProblem::Missing, "the download folder '' does not exist"},
      {root_ + "/file", FolderProblem::NotAFolder, "the download folder '" + root_ + "/file' is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::optional<FolderRefusal> refusal = CheckDownloadFolder(c.folder);
    // Stopping here on a mismatch keeps `*c.problem` below from reading an empty optional.
    ASSERT_EQ(refusal.has_value(), c.problem.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->problem, *c.problem);
    EXPECT_EQ(FolderRefusalText(c.folder, *refusal), c.text);
  }
}

}  // namespace

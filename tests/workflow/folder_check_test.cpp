// Whether a folder can take downloads, on folders made by the test.

#include "workflow/folder_check.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/scratch_folder.h"

using namespace kavoro;

namespace {

class FolderCheckTest : public testing::Test {
 protected:
  void SetUp() override { std::ofstream(root_ + "/file") << "a file"; }
  void TearDown() override {
    if (mounted_) umount(mounted_->c_str());
  }

  const ScratchFolder scratch_;
  const std::string root_ = scratch_.Path();
  const std::string folder_ = scratch_.Made("folder");
  std::optional<std::string> mounted_;
};

TEST_F(FolderCheckTest, OnlyAFolderThatExistsIsTaken) {
  struct Case {
    std::string folder;
    std::optional<FolderProblem> problem;
    std::string text;
  };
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
    ASSERT_EQ(refusal.has_value(), c.problem.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->problem, *c.problem);
    EXPECT_EQ(FolderRefusalText(c.folder, *refusal), c.text);
  }
}

// Permissions do not stop root: for root the folder is a read-only mount.
TEST_F(FolderCheckTest, AFolderNoFileCanBeMadeInIsRefusedWithTheSystemsReason) {
  const std::string& folder = folder_;
  std::string reason = "Permission denied";
  if (geteuid() == 0) {
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
      GTEST_SKIP() << "run as root, and no read-only file system can be mounted: " << std::strerror(errno);
    }
    mounted_ = folder;
    reason = "Read-only file system";
  } else {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  }
  const std::optional<FolderRefusal> refusal = CheckDownloadFolder(folder);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->problem, FolderProblem::NotWritable);
  EXPECT_EQ(FolderRefusalText(folder, *refusal), "the download folder '" + folder + "' cannot be written: " + reason);
}

}  // namespace

// A folder that cannot be written is refused with the system's reason, on a
// folder made by the test: POSIX permissions, or a read-only mount for root.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/scratch_folder.h"
#include "workflow/folder_check.h"

using namespace kavoro;

namespace {

class FolderCheckPosixTest : public testing::Test {
 protected:
  void TearDown() override {
    if (mounted_) umount(mounted_->c_str());
  }

  const ScratchFolder scratch_;
  const std::string folder_ = scratch_.Made("folder");
  std::optional<std::string> mounted_;
};

// Permissions do not stop root: for root the folder is a read-only mount.
TEST_F(FolderCheckPosixTest, AFolderNoFileCanBeMadeInIsRefusedWithTheSystemsReason) {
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

/*
 * Checks the order in which DefaultDownloadFolder picks a folder from a FolderEnvironment of home,
 * config folder and a third value, each test in a fresh temporary home. The fixture makes that
 * home in SetUp and removes it in TearDown. Its helpers make folders under the home and write
 * user-dirs.dirs into its .config folder. The expected order is: a user-dirs entry or the third
 * value when it names an existing absolute folder, then home/Downloads, then home itself, and "."
 * when there is no home.
 */
#include "workflow/download_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace kavoro;

namespace {

class DownloadFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, so the array holds the new folder's path afterwards.
    // On failure the test stops before home_ is set.
    char pattern[] = "/tmp/kavoro-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::string MakeFolder(const std::string& relative) {
    const std::string path = home_ + "/" + relative;
    std::filesystem::create_directories(path);
    return path;
  }
  void WriteUserDirs(const std::string& text) {
    MakeFolder(".config");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // whole before it is read. Each call replaces the file, which the table-driven test depends
    // on.
    std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
  }

  std::string home_;
};

TEST_F(DownloadFolderTest, UserDirsEntryWinsWhenItIsAFolder) {
  const std::string mine = MakeFolder("Téléchargements");
  MakeFolder("Downloads");
  WriteUserDirs("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
  // With the config field empty the file is looked for under home_/.config. A Downloads folder
  // also exists here, so the entry must win over it.
  EXPECT_EQ(DefaultDownloadFolder({home_, "", ""}), mine);
}

TEST_F(DownloadFolderTest, AbsoluteEntryAndOwnConfigFolder) {
  const std::string elsewhere = MakeFolder("elsewhere/dl");
  const std::string config = MakeFolder("myconfig");
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << elsewhere << "\"\n";
  EXPECT_EQ(DefaultDownloadFolder({home_, config, ""}), elsewhere);
}

TEST_F(DownloadFolderTest, FallsThroughWhatIsNoFolder) {
  const std::string downloads = MakeFolder("Downloads");
  const std::string fromEnvironment = MakeFolder("env-dl");
  struct Case {
    const char* userDirs;
    std::string environment;
    std::string expected;
  };
  // The first four rows name a missing folder, a relative path, $HOME with no slash after it, and
  // an unclosed quote. Each of these falls through to home/Downloads. The third value is taken
  // only when it is an existing absolute folder: "env-dl" alone falls through as well.
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/missing\"\n", "", downloads},
      {"XDG_DOWNLOAD_DIR=\"relative/dl\"\n", "", downloads},
      {"XDG_DOWNLOAD_DIR=\"$HOMEdl\"\n", "", downloads},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\n", "", downloads},
      {"", fromEnvironment, fromEnvironment},
      {"XDG_DOWNLOAD_DIR=\"$HOME/missing\"\n", fromEnvironment, fromEnvironment},
      {"", "env-dl", downloads},
  };
  for (const Case& c : cases) {
    WriteUserDirs(c.userDirs);
    EXPECT_EQ(DefaultDownloadFolder({home_, "", c.environment}), c.expected) << c.userDirs << " / " << c.environment;
  }
}

TEST_F(DownloadFolderTest, HomeWithoutDownloadsAndNoHome) {
  // This test makes no Downloads folder, so home itself is chosen; an empty home gives the current
  // folder.
  EXPECT_EQ(DefaultDownloadFolder({home_, "", ""}), home_);
  EXPECT_EQ(DefaultDownloadFolder({"", "", ""}), ".");
}

}  // namespace

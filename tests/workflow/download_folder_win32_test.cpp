// Where a download goes on Windows when the user names no folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "workflow/download_folder.h"

using namespace kavoro;
namespace fs = std::filesystem;

namespace {

TEST(DownloadFolderWin32Test, TheKnownFolderElseTheProfilesDownloadsElseTheProfile) {
  // The process id keeps this folder apart from other runs. remove_all clears whatever an earlier
  // run left before the folders are made again.
  const fs::path base = fs::temp_directory_path() / ("kavoro-folder-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(base);
  fs::create_directories(base / "known");
  fs::create_directories(base / "profile" / "Downloads");
  fs::create_directories(base / "bare");
  const std::string known = (base / "known").string();
  const std::string profile = (base / "profile").string();
  const std::string bare = (base / "bare").string();
  struct Case {
    FolderEnvironment environment;
    std::string expected;
  };
  // The third field is the known Downloads folder and is taken only when it exists. Otherwise
  // home\Downloads is taken if it exists, then the bare home, then "." for an empty home.
  const Case cases[] = {
      {{profile, "", known}, known},
      {{profile, "", (base / "missing").string()}, profile + "\\Downloads"},
      {{profile, "", ""}, profile + "\\Downloads"},
      {{bare, "", ""}, bare},
      {{"", "", ""}, "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.home + " | " + c.environment.downloadDir);
    EXPECT_EQ(DefaultDownloadFolder(c.environment), c.expected);
  }
  fs::remove_all(base);
}

// With the real process environment, both the known folder and the profile are found, so the
// choice is never empty.
TEST(DownloadFolderWin32Test, TheProcessHasAKnownDownloadsFolder) {
  const FolderEnvironment environment = FolderEnvironmentOfProcess();
  EXPECT_FALSE(environment.downloadDir.empty());
  EXPECT_FALSE(environment.home.empty());
  EXPECT_FALSE(DefaultDownloadFolder(environment).empty());
}

}  // namespace

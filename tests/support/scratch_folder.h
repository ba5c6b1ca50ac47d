#pragma once
// A folder of a test's own under the temporary folder: made empty, and
// removed with all it holds at the end. Named for the process and the test
// case, so that cases run side by side never share one.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kavoro {

class ScratchFolder {
 public:
  ScratchFolder()
      : path_(testing::TempDir() + "kavoro-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // The path of `name` in it, made as a folder.
  std::string Made(const std::string& name) const {
    std::filesystem::create_directories(path_ + "/" + name);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

}  // namespace kavoro

#pragma once
// The file system as the download engine uses it: one folder, files in it
// by name, and only operations that every platform and file system the
// program meets can give (no truncation, no links, no extended attributes
// needed). download_disk_posix.cpp and download_disk_win32.cpp implement it;
// CMake takes one of them.
//
// Paths and names are UTF-8.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavoro {

enum class DiskErrorCode {
  Missing,      // no such folder or file
  NotFolder,    // the folder's path names something else
  ReadOnly,     // a read-only file system, or no permission to write
  Exists,       // the name is taken
  DiskFull,     // no space left, or the user's quota used up
  Unsupported,  // the file system cannot do that
  Other,
};

struct DiskError {
  DiskErrorCode code = DiskErrorCode::Other;
  // The system's words, for a message's second line.
  std::string reason;
};

template <typename T = void>
using DiskResult = std::expected<T, DiskError>;

// An open file, closed by its owner's destructor.
class DiskFile {
 public:
  DiskFile() = default;
  ~DiskFile() { Close(); }
  DiskFile(DiskFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  DiskFile& operator=(DiskFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = kClosed;
    }
    return *this;
  }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  bool IsOpen() const { return handle_ != kClosed; }
  DiskResult<std::uint64_t> Size() const;
  // All of the bytes at that offset, or an error.
  DiskResult<> WriteAt(std::uint64_t offset, std::string_view bytes);
  // Asks the system to start writing that range out; no wait, no error.
  void StartWriteback(std::uint64_t offset, std::uint64_t length);
  // Returns once the file's bytes and length are on the disk.
  DiskResult<> Flush();
  void Close();

  // Where the engine kept a .part's version before it kept it beside the
  // .part: the extended attribute user.kavoro.version. Read once, so that a
  // .part begun then resumes; none where the platform never had it.
  std::optional<std::string> FormerVersionAttribute() const;
  void RemoveFormerVersionAttribute();

 private:
  friend class DownloadFolder;
  static constexpr std::intptr_t kClosed = -1;
  explicit DiskFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kClosed;
};

// A folder that exists and can be written in, and the files in it.
class DownloadFolder {
 public:
  // Missing, NotFolder or ReadOnly before anything is written there.
  static DiskResult<DownloadFolder> Open(const std::string& path);

  DownloadFolder(DownloadFolder&& other) noexcept;
  DownloadFolder& operator=(DownloadFolder&& other) = delete;
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;
  ~DownloadFolder();

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;

  // Anything of that name, a dangling link included.
  bool Exists(const std::string& name) const;
  // Read and write, created when missing, never through a link.
  DiskResult<DiskFile> OpenFile(const std::string& name);
  // A new empty file; Exists when the name is taken.
  DiskResult<DiskFile> CreateNew(const std::string& name);
  // A small file's bytes, at most `limit` of them.
  DiskResult<std::string> ReadSmallFile(const std::string& name, std::size_t limit) const;
  // `from` takes the name `to`, replacing what had it.
  DiskResult<> Replace(const std::string& from, const std::string& to);
  // `from` takes the name `to` only while no file has it (Exists when one
  // does), however the file system is made.
  DiskResult<> NameWithoutReplacing(const std::string& from, const std::string& to);
  DiskResult<> Remove(const std::string& name);
  // Returns once the folder's entries made, renamed and removed are on the disk.
  DiskResult<> Flush();

 private:
  DownloadFolder(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  std::string path_;
  std::intptr_t handle_ = -1;
};

}  // namespace kavoro

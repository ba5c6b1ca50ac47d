/*
 * Carries out the download engine's disk interface with POSIX calls on file descriptors. DiskFile
 * and DownloadFolder keep a descriptor in their intptr_t handle, and folder operations work
 * relative to the folder's own descriptor through the *at calls, so names resolve inside the
 * folder that Open checked. Each failing call's errno goes through Failure, which maps it onto a
 * DiskErrorCode and keeps the system's message.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "workflow/download_disk.h"

namespace kavoro {
namespace {

// Only read and removed here; nothing in this file writes it.
constexpr char kFormerVersionAttribute[] = "user.kavoro.version";

// EINVAL, ENOSYS and EOPNOTSUPP all count as Unsupported, and EACCES and EPERM as ReadOnly; any
// errno not listed becomes Other.
DiskErrorCode CodeOf(int error) {
  switch (error) {
    case ENOENT: return DiskErrorCode::Missing;
    case ENOTDIR: return DiskErrorCode::NotFolder;
    case EROFS:
    case EACCES:
    case EPERM: return DiskErrorCode::ReadOnly;
    case EEXIST: return DiskErrorCode::Exists;
    case ENOSPC:
    case EDQUOT: return DiskErrorCode::DiskFull;
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP: return DiskErrorCode::Unsupported;
    default: return DiskErrorCode::Other;
  }
}

std::unexpected<DiskError> Failure(int error) {
  return std::unexpected(DiskError{CodeOf(error), std::system_category().message(error)});
}

// Handles hold the descriptor widened to intptr_t, and kClosed, -1, is never a valid descriptor.
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

DiskResult<std::uint64_t> DiskFile::Size() const {
  struct stat st;
  if (fstat(Fd(handle_), &st) != 0) return Failure(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

// pwrite may write fewer bytes than asked, so the loop moves both the view and the offset by what
// was written until nothing is left, and a signal's EINTR retries the same call. For example, 10
// bytes at offset 100 written as 6 and then 4 end with the second call at offset 106.
DiskResult<> DiskFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(Fd(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failure(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

void DiskFile::StartWriteback(std::uint64_t offset, std::uint64_t length) {
  // A file system that cannot is flushed whole at the end.
  sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

DiskResult<> DiskFile::Flush() {
  // fsync rather than fdatasync, so that the file's length reaches the disk along with its bytes.
  if (fsync(Fd(handle_)) != 0) return Failure(errno);
  return {};
}

void DiskFile::Close() {
  // handle_ is reset, so a second Close or the destructor does nothing.
  if (handle_ != kClosed) close(Fd(handle_));
  handle_ = kClosed;
}

std::optional<std::string> DiskFile::FormerVersionAttribute() const {
  char buffer[1024];
  // A value longer than the buffer makes fgetxattr fail, as does a missing attribute or a file
  // system without attributes. All of these, and an empty value, give nullopt.
  const ssize_t size = fgetxattr(Fd(handle_), kFormerVersionAttribute, buffer, sizeof buffer);
  if (size <= 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(size));
}

// Failure is ignored, since a file without the attribute has nothing to remove.
void DiskFile::RemoveFormerVersionAttribute() { fremovexattr(Fd(handle_), kFormerVersionAttribute); }

DiskResult<DownloadFolder> DownloadFolder::Open(const std::string& path) {
  // O_DIRECTORY makes a path to anything but a folder fail with ENOTDIR, which CodeOf maps to
  // NotFolder. Read-only access is enough because the descriptor only anchors the *at calls and
  // fsync.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  // Refused here, a folder is refused before anything is fetched for it.
  if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    // errno is saved before close can overwrite it; faccessat with AT_EACCESS has checked the
    // effective ids for write and search on the folder.
    const int error = errno;
    close(fd);
    return Failure(error);
  }
  return DownloadFolder(path, fd);
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  // The moved-from folder is left at -1, so its destructor closes nothing.
  other.handle_ = -1;
}

DownloadFolder::~DownloadFolder() {
  if (handle_ >= 0) close(Fd(handle_));
}

// Joins by text only, adding a slash unless path_ already ends with one: "/tmp" and "a.part" give
// "/tmp/a.part".
std::string DownloadFolder::PathOf(std::string_view name) const {
  std::string path = path_;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

bool DownloadFolder::Exists(const std::string& name) const {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW stats a link itself, so a link whose target is gone still counts as
  // existing.
  return fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

DiskResult<DiskFile> DownloadFolder::OpenFile(const std::string& name) {
  // O_NOFOLLOW makes the open fail when the name is a symbolic link rather than writing through
  // it. An existing file keeps its bytes, because nothing truncates it.
  const int fd = openat(Fd(handle_), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Failure(errno);
  return DiskFile(fd);
}

DiskResult<DiskFile> DownloadFolder::CreateNew(const std::string& name) {
  // O_EXCL with O_CREAT fails with EEXIST, which maps to Exists, whenever anything has the name, a
  // link included.
  const int fd = openat(Fd(handle_), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Failure(errno);
  return DiskFile(fd);
}

DiskResult<std::string> DownloadFolder::ReadSmallFile(const std::string& name, std::size_t limit) const {
  const int fd = openat(Fd(handle_), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Failure(errno);
  // The buffer is sized to limit up front and shrunk to what was read. A longer file is cut there,
  // so limit 4 on a 10-byte file returns its first 4 bytes, and limit 0 returns an empty string
  // without reading.
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = read(fd, bytes.data() + got, limit - got);
    // EINTR retries without counting anything, and a read of 0 bytes marks the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return Failure(error);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

DiskResult<> DownloadFolder::Replace(const std::string& from, const std::string& to) {
  // renameat replaces an existing target in one step.
  if (renameat(Fd(handle_), from.c_str(), Fd(handle_), to.c_str()) != 0) return Failure(errno);
  return {};
}

DiskResult<> DownloadFolder::NameWithoutReplacing(const std::string& from, const std::string& to) {
  const int dir = Fd(handle_);
  // Three ways are tried in turn, each falling through to the next only when its failure says the
  // file system lacks it. Any other error from renameat2, EEXIST included, is final.
  if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Failure(errno);
  // Without RENAME_NOREPLACE: a link fails on a taken name too.
  if (linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
    // The link leaves the file under both names, so dropping `from` completes the move. A failure
    // of that unlink is not reported.
    unlinkat(dir, from.c_str(), 0);
    return {};
  }
  // EPERM and EMLINK, as well as the unsupported codes, send it on to the placeholder way; EEXIST
  // returns Exists.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return Failure(errno);
  // Nor links (FAT, many FUSE and network file systems): the name is taken
  // by an empty file of our own first, which the rename then replaces.
  const int placeholder = openat(dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  // O_EXCL makes the claim atomic: a name that is already taken fails here with Exists.
  if (placeholder < 0) return Failure(errno);
  close(placeholder);
  if (renameat(dir, from.c_str(), dir, to.c_str()) != 0) {
    const int error = errno;
    // When the rename fails, the placeholder is removed, so no empty file is left under `to`.
    unlinkat(dir, to.c_str(), 0);
    return Failure(error);
  }
  return {};
}

DiskResult<> DownloadFolder::Remove(const std::string& name) {
  // unlinkat without AT_REMOVEDIR removes files only, not folders.
  if (unlinkat(Fd(handle_), name.c_str(), 0) != 0) return Failure(errno);
  return {};
}

DiskResult<> DownloadFolder::Flush() {
  // fsync on the folder's descriptor puts the entries it created, renamed and removed on the disk.
  if (fsync(Fd(handle_)) != 0) return Failure(errno);
  return {};
}

}  // namespace kavoro

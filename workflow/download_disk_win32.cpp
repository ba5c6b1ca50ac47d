/*
 * Carries out the same disk interface on Windows with handles and full paths. DiskFile keeps a
 * HANDLE cast to intptr_t, while DownloadFolder holds no handle, only its path; each file's path
 * is built with PathOf and passed through WidePath. Errors come from GetLastError and are mapped
 * by CodeOf onto DiskErrorCode together with the system's message. Open checks once that the
 * folder can be written by making and dropping a probe file, renames write through at once, and so
 * the folder's Flush has nothing left to do.
 */
#include <windows.h>

#include "workflow/download_disk.h"
#include "workflow/win32_paths.h"

namespace kavoro {
namespace {

// ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS both mean Exists: CREATE_NEW reports the first, and a
// move onto a taken name reports the second.
DiskErrorCode CodeOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return DiskErrorCode::Missing;
    case ERROR_DIRECTORY: return DiskErrorCode::NotFolder;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return DiskErrorCode::ReadOnly;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return DiskErrorCode::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return DiskErrorCode::DiskFull;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return DiskErrorCode::Unsupported;
    default: return DiskErrorCode::Other;
  }
}

std::unexpected<DiskError> Failure(DWORD error) { return std::unexpected(DiskError{CodeOf(error), SystemMessage(error)}); }
// LastFailure must run straight after the failing call, before anything else can reset the last
// error.
std::unexpected<DiskError> LastFailure() { return Failure(GetLastError()); }

// Undoes the cast that OpenFile and CreateNew make when they store a handle in a DiskFile.
HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Shared for delete, so that the .part can be named while a reader such
// as a virus scanner holds it.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself rather than its target, so nothing
// is reached through a link.
DiskResult<HANDLE> OpenPath(const std::wstring& path, DWORD access, DWORD disposition) {
  const HANDLE handle = CreateFileW(path.c_str(), access, kShare, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure();
  return handle;
}

}  // namespace

DiskResult<std::uint64_t> DiskFile::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(handle_), &size)) return LastFailure();
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Each pass writes at most 1 GiB so that the count fits a DWORD. The offset is split into
// OVERLAPPED's two 32-bit halves: offset 0x100000010 gives Offset 0x10 and OffsetHigh 1.
DiskResult<> DiskFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), bytes.data(), chunk, &written, &at)) return LastFailure();
    // A call that succeeds but writes nothing would repeat forever, so it ends as
    // ERROR_WRITE_FAULT, which maps to Other.
    if (written == 0) return Failure(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
    offset += written;
  }
  return {};
}

// Windows writes a file's cache out by itself and has no call to hasten
// part of it; the flush at the end waits for what is left.
void DiskFile::StartWriteback(std::uint64_t, std::uint64_t) {}

DiskResult<> DiskFile::Flush() {
  // FlushFileBuffers writes out the file's cached data and metadata, its length included.
  if (!FlushFileBuffers(Handle(handle_))) return LastFailure();
  return {};
}

void DiskFile::Close() {
  // handle_ is reset, so a second Close or the destructor does nothing.
  if (handle_ != kClosed) CloseHandle(Handle(handle_));
  handle_ = kClosed;
}

// Versions on Windows were always kept beside the .part.
std::optional<std::string> DiskFile::FormerVersionAttribute() const { return std::nullopt; }
// There is nothing to remove, because FormerVersionAttribute never finds an attribute here.
void DiskFile::RemoveFormerVersionAttribute() {}

DiskResult<DownloadFolder> DownloadFolder::Open(const std::string& path) {
  const std::wstring wide = WidePath(path);
  // GetFileAttributesW fails on a missing path, giving Missing. It also answers for a file, and a
  // file without the directory bit is refused as ERROR_DIRECTORY, which maps to NotFolder.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Failure(ERROR_DIRECTORY);
  // A folder's read-only attribute says nothing about writing in it: a file
  // made and gone at once tells.
  const std::wstring probe = WidePath(path + "\\kavoro-" + std::to_string(GetCurrentProcessId()) + ".probe");
  // FILE_FLAG_DELETE_ON_CLOSE removes the probe when its handle closes, and CREATE_NEW never opens
  // a file that was already there. The name carries the process id.
  const HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // ERROR_FILE_EXISTS means the probe's name was already taken, so it proves nothing either way
    // and does not count as a refusal. Any other error, access denied among them, refuses the
    // folder.
    if (error != ERROR_FILE_EXISTS) return Failure(error);
  } else {
    CloseHandle(handle);
  }
  // -1 stands for no handle: nothing stays open, and each later call works by path.
  return DownloadFolder(path, -1);
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

// Nothing to close, because the folder holds no handle.
DownloadFolder::~DownloadFolder() = default;

// A backslash is added unless the path already ends in either separator: "C:\Dl" and "a.part" give
// "C:\Dl\a.part".
std::string DownloadFolder::PathOf(std::string_view name) const {
  std::string path = path_;
  if (!path.ends_with('\\') && !path.ends_with('/')) path += '\\';
  path += name;
  return path;
}

bool DownloadFolder::Exists(const std::string& name) const {
  // Any error, not only a missing name, reads as nothing being there.
  return GetFileAttributesW(WidePath(PathOf(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DiskResult<DiskFile> DownloadFolder::OpenFile(const std::string& name) {
  // OPEN_ALWAYS creates a missing file and opens an existing one without truncating it.
  auto handle = OpenPath(WidePath(PathOf(name)), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (!handle) return std::unexpected(handle.error());
  return DiskFile(reinterpret_cast<std::intptr_t>(*handle));
}

DiskResult<DiskFile> DownloadFolder::CreateNew(const std::string& name) {
  // CREATE_NEW fails with ERROR_FILE_EXISTS, which maps to Exists, when the name is taken.
  auto handle = OpenPath(WidePath(PathOf(name)), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (!handle) return std::unexpected(handle.error());
  return DiskFile(reinterpret_cast<std::intptr_t>(*handle));
}

DiskResult<std::string> DownloadFolder::ReadSmallFile(const std::string& name, std::size_t limit) const {
  auto handle = OpenPath(WidePath(PathOf(name)), GENERIC_READ, OPEN_EXISTING);
  if (!handle) return std::unexpected(handle.error());
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    DWORD n = 0;
    // A synchronous read with no OVERLAPPED goes on from the handle's own position. A file longer
    // than limit is cut at limit bytes, and limit 0 reads nothing.
    if (!ReadFile(*handle, bytes.data() + got, static_cast<DWORD>(limit - got), &n, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(*handle);
      return Failure(error);
    }
    // A read of 0 bytes marks the end of the file.
    if (n == 0) break;
    got += n;
  }
  CloseHandle(*handle);
  bytes.resize(got);
  return bytes;
}

DiskResult<> DownloadFolder::Replace(const std::string& from, const std::string& to) {
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite `to`, and MOVEFILE_WRITE_THROUGH makes the
  // call return only once the move is on the disk.
  if (!MoveFileExW(WidePath(PathOf(from)).c_str(), WidePath(PathOf(to)).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastFailure();
  }
  return {};
}

DiskResult<> DownloadFolder::NameWithoutReplacing(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` already exists, which CodeOf
  // reports as Exists, so one call keeps the rule.
  if (!MoveFileExW(WidePath(PathOf(from)).c_str(), WidePath(PathOf(to)).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return LastFailure();
  }
  return {};
}

DiskResult<> DownloadFolder::Remove(const std::string& name) {
  // DeleteFileW removes files, not folders.
  if (!DeleteFileW(WidePath(PathOf(name)).c_str())) return LastFailure();
  return {};
}

// MOVEFILE_WRITE_THROUGH has written the renames out; Windows has no flush
// of a folder's entries beyond it.
DiskResult<> DownloadFolder::Flush() { return {}; }

}  // namespace kavoro

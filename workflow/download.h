#pragma once
// The download of one address into a folder: the name from the answer, the
// bytes into NAME.part beside it, the final name only once the whole file is
// on disk, and resumes from the .part after a dropped or slow connection.
//
// The name is asked for with a HEAD; a server that gives none there, or
// takes no HEAD, names the file in the GET's answer before its first byte
// is written. A .part found under the HEAD's name is resumed under it.
//
// Beside the .part, NAME.part.resume keeps the version it holds (the ETag,
// else Last-Modified, and the whole length) and how much of it is flushed
// to the disk (download_resume.h), so that a later run resumes it, on any
// file system, only while the server still has that version; a .part
// without it starts again from zero. Nothing here truncates a file or needs
// links: a .part started again is a new file.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "inet/http_client.h"

namespace kavoro {

struct DownloadProgress {
  std::uint64_t received = 0;  // bytes in the .part
  std::int64_t total = -1;     // the whole file; -1 when unknown
  double bytesPerSecond = 0;   // over this run
  // Until done at that speed; none while the total or the speed is unknown.
  std::optional<std::chrono::seconds> timeLeft;
};

struct DownloadOptions {
  std::string url;
  // Sent to the URL, and to a redirect within its origin or to another
  // host of `site` (the client's rule for credentials); none elsewhere.
  std::vector<net::Cookie> cookies;
  std::vector<net::Authority> site;
  std::string folder;
  // Called at most once per progressInterval, and once at the end.
  std::function<void(const DownloadProgress&)> progress;
  std::chrono::milliseconds progressInterval{100};
  // Nullable; must outlive the download.
  net::CancelToken* cancel = nullptr;
  // Tries of the body after the first; the n-th waits firstWait * 2^(n-1).
  int retries = 5;
  std::chrono::milliseconds firstWait{1000};
  // A try that receives nothing this long ends and is resumed.
  std::chrono::milliseconds idleLimit{30000};
  // So does one that receives fewer than lowSpeedBytes a second over a
  // whole lowSpeedWindow.
  std::uint64_t lowSpeedBytes = 300;
  std::chrono::milliseconds lowSpeedWindow{60000};
};

enum class DownloadErrorCode {
  FolderUnusable,  // the folder is missing, or is no folder
  FolderReadOnly,  // the folder cannot be written in: a read-only disk, or no permission
  DiskFull,        // no space left on the folder's disk, or the quota used up
  WriteFailed,     // another failure to write, flush or name the file (a file size limit ...)
  NoFreeName,      // the file's name is taken, and so is every number up to kMostNameNumber
  HttpStatus,      // the server answered 4xx or 5xx
  TooManyRedirects,
  Network,         // the connection failed, after the retries where it may
  BadAnswer,       // a range or length that does not add up, after the retries
  Cancelled,
};

struct DownloadError {
  DownloadErrorCode code = DownloadErrorCode::Network;
  // What went wrong in plain English, with the system's reason.
  std::string detail;
  int status = 0;                            // for HttpStatus
  std::optional<net::ErrorCode> netCode;     // for Network
  // The .part kept for a later resume; empty when none was kept.
  std::string partPath;
  // The download's folder, for the failures of the folder and the disk.
  std::string folder;
};

struct DownloadDone {
  std::string path;
  std::uint64_t bytes = 0;
  // Body bytes received over all tries, error bodies left out: bytes - this
  // is what was fetched twice.
  std::uint64_t received = 0;
  int tries = 0;
};

std::string_view DownloadErrorName(DownloadErrorCode code);

std::expected<DownloadDone, DownloadError> Download(net::HttpClient& client, const DownloadOptions& options);

}  // namespace kavoro

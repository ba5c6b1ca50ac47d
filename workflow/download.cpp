#include "workflow/download.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "inet/ascii_case.h"
#include "workflow/download_name.h"

namespace kavoro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kVersionAttribute[] = "user.kavoro.version";
constexpr char kPartSuffix[] = ".part";
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;

std::string Reason(int error) { return std::system_category().message(error); }

std::unexpected<DownloadError> Fail(DownloadErrorCode code, std::string detail, std::string partPath = {}) {
  DownloadError error;
  error.code = code;
  error.detail = std::move(detail);
  error.partPath = std::move(partPath);
  return std::unexpected(std::move(error));
}

// The value of the first header line of that name in an answer's block.
std::string HeaderValue(std::string_view block, std::string_view name) {
  std::size_t start = block.find("\r\n");
  while (start != std::string_view::npos && start + 2 < block.size()) {
    start += 2;
    const std::size_t end = block.find("\r\n", start);
    const std::string_view line = block.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && net::EqualsNoCase(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return std::string(value);
    }
    start = end;
  }
  return {};
}

std::optional<std::int64_t> ReadNumber(std::string_view digits) {
  std::int64_t value = 0;
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (code != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// "bytes FIRST-LAST/TOTAL", or "bytes */TOTAL" with first and last -1.
struct ContentRange {
  std::int64_t first = -1;
  std::int64_t last = -1;
  std::int64_t total = -1;
};

std::optional<ContentRange> ReadContentRange(std::string_view value) {
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ContentRange range;
  const auto total = ReadNumber(value.substr(slash + 1));
  if (!total) return std::nullopt;
  range.total = *total;
  const std::string_view span = value.substr(0, slash);
  if (span == "*") return range;
  const std::size_t dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = ReadNumber(span.substr(0, dash));
  const auto last = ReadNumber(span.substr(dash + 1));
  if (!first || !last || *first > *last || *last >= *total) return std::nullopt;
  range.first = *first;
  range.last = *last;
  return range;
}

// What names the server's version of the file for If-Range: a strong ETag,
// else Last-Modified; empty when neither.
std::string Validator(std::string_view block) {
  std::string etag = HeaderValue(block, "ETag");
  if (!etag.empty() && !etag.starts_with("W/")) return etag;
  return HeaderValue(block, "Last-Modified");
}

// The version a .part holds: its validator and the whole length.
struct Version {
  std::string validator;
  std::int64_t total = -1;
};

std::optional<Version> ReadVersion(int fd) {
  char buffer[1024];
  const ssize_t size = fgetxattr(fd, kVersionAttribute, buffer, sizeof buffer);
  if (size <= 0) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(size));
  const std::size_t newline = text.rfind('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const auto total = ReadNumber(text.substr(newline + 1));
  if (!total || newline == 0) return std::nullopt;
  return Version{std::string(text.substr(0, newline)), *total};
}

// Best effort: a .part whose version could not be kept is started again
// from zero by a later run, never spliced.
void WriteVersion(int fd, const Version& version) {
  if (version.validator.empty() || version.total < 0) {
    fremovexattr(fd, kVersionAttribute);
    return;
  }
  const std::string text = version.validator + "\n" + std::to_string(version.total);
  fsetxattr(fd, kVersionAttribute, text.data(), text.size(), 0);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Why a try was ended from this side.
enum class Abort { None, LowSpeed, WriteError };

// What a try's answer is, decided on its head before any of its body.
enum class Take {
  Nothing,   // no usable head: an error status, a 416, no answer at all
  Append,    // a 206 that continues the .part
  FromZero,  // a 200: the whole file, into an emptied .part
  Restart,   // a 206 of another range or version: declined, the .part emptied
  Resume,    // a 200 for a .part of the same version: declined, asked again from its length
};

class Run {
 public:
  Run(net::HttpClient& client, const DownloadOptions& options) : client_(client), options_(options) {}
  ~Run() {
    if (part_ >= 0) close(part_);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  std::expected<DownloadDone, DownloadError> Go();

 private:
  std::vector<net::Header> Headers() const {
    std::vector<net::Header> headers;
    if (!options_.cookies.empty()) headers.push_back({"Cookie", options_.cookies});
    return headers;
  }
  net::Limits TryLimits() const {
    net::Limits limits;
    limits.idle = options_.idleLimit;
    limits.total = std::chrono::milliseconds(0);
    return limits;
  }
  bool Cancelled() const { return options_.cancel && options_.cancel->Cancelled(); }
  // Waits before the n-th retry; false when cancelled meanwhile.
  bool WaitBeforeRetry(int retry) const;
  std::expected<net::Answer, DownloadError> Probe();
  void Name(std::string_view contentDisposition, std::string_view url);
  bool OpenPart();
  bool OnHead(const net::Answer& head);
  bool Sink(std::string_view bytes);
  void Report(bool last);
  bool Truncate(std::uint64_t length);
  bool Stop(const char* what);
  std::expected<std::string, DownloadError> Finish();
  std::string PartPath() const { return options_.folder + "/" + partName_; }
  std::unexpected<DownloadError> FailKeepingPart(DownloadErrorCode code, std::string detail);

  net::HttpClient& client_;
  const DownloadOptions& options_;
  int dir_ = -1;
  int part_ = -1;
  std::string name_;      // empty until known
  std::string partName_;  // name_ + ".part"
  Version version_;
  std::uint64_t size_ = 0;      // bytes in the .part
  std::uint64_t flushedTo_ = 0;  // where writeback was last started
  std::uint64_t received_ = 0;  // body bytes of all tries
  std::uint64_t receivedAtStart_ = 0;
  Take take_ = Take::Nothing;
  Abort abort_ = Abort::None;
  int writeErrno_ = 0;
  std::string writeWhat_;  // "cannot write" ..., for a WriteError
  Clock::time_point started_;
  Clock::time_point lastReport_;
  bool reported_ = false;
  Clock::time_point windowStart_;
  std::uint64_t windowBytes_ = 0;
};

bool Run::WaitBeforeRetry(int retry) const {
  const auto wait = options_.firstWait * (1LL << std::min(retry - 1, 16));
  const auto until = Clock::now() + wait;
  while (Clock::now() < until) {
    if (Cancelled()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), until - Clock::now()));
  }
  return !Cancelled();
}

std::unexpected<DownloadError> Run::FailKeepingPart(DownloadErrorCode code, std::string detail) {
  std::string kept;
  if (size_ > 0) {
    kept = PartPath();
  } else if (part_ >= 0) {
    unlinkat(dir_, partName_.c_str(), 0);
  }
  return Fail(code, std::move(detail), std::move(kept));
}

// The name, and with it a .part to resume, before the first GET; a HEAD
// that is refused or fails with a status leaves both to the GET's head.
std::expected<net::Answer, DownloadError> Run::Probe() {
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0 && !WaitBeforeRetry(attempt)) return Fail(DownloadErrorCode::Cancelled, "cancelled");
    net::Request request;
    request.method = net::Method::Head;
    request.url = options_.url;
    request.headers = Headers();
    request.limits = TryLimits();
    request.cancel = options_.cancel;
    auto result = client_.Send(request);
    if (result) {
      const int status = result->status;
      if (status >= 300 && status < 400) return Fail(DownloadErrorCode::TooManyRedirects, "too many redirects");
      // Some servers take no HEAD (405, 501, or a 403 from an address signed
      // for GET alone): the GET that follows tells the rest, its status too.
      if (status >= 400) result->headerBlock.clear();
      return *result;
    }
    const net::ErrorCode code = result.error().code;
    if (code == net::ErrorCode::Cancelled) return Fail(DownloadErrorCode::Cancelled, "cancelled");
    const bool retryable = code == net::ErrorCode::Reset || code == net::ErrorCode::IdleTimeout ||
                           code == net::ErrorCode::ConnectTimeout;
    if (!retryable || attempt >= options_.retries) {
      DownloadError error{DownloadErrorCode::Network, result.error().detail, 0, code, {}};
      return std::unexpected(std::move(error));
    }
  }
}

bool Run::Sink(std::string_view bytes) {
  if (abort_ != Abort::None || (take_ != Take::Append && take_ != Take::FromZero)) return false;
  const auto now = Clock::now();
  if (now - windowStart_ >= options_.lowSpeedWindow) {
    const double seconds = std::chrono::duration<double>(now - windowStart_).count();
    if (static_cast<double>(windowBytes_) < static_cast<double>(options_.lowSpeedBytes) * seconds) {
      abort_ = Abort::LowSpeed;
      return false;
    }
    windowStart_ = now;
    windowBytes_ = 0;
  }
  windowBytes_ += bytes.size();
  while (!bytes.empty()) {
    const ssize_t n = write(part_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Stop("cannot write ");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
    // Writeback started as the file grows leaves the final flush little to
    // do; a file system that cannot is flushed whole at the end.
    if (size_ - flushedTo_ >= kWritebackStep) {
      sync_file_range(part_, static_cast<off_t>(flushedTo_), static_cast<off_t>(size_ - flushedTo_),
                      SYNC_FILE_RANGE_WRITE);
      flushedTo_ = size_;
    }
    received_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Ends the try on a failure of the disk, errno telling why.
bool Run::Stop(const char* what) {
  writeErrno_ = errno;
  writeWhat_ = what;
  abort_ = Abort::WriteError;
  return false;
}

void Run::Name(std::string_view contentDisposition, std::string_view url) {
  name_ = DownloadName(contentDisposition, url, [&](const std::string& candidate) {
    struct stat st;
    return fstatat(dir_, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  });
  partName_ = name_ + kPartSuffix;
}

// Opens NAME.part, taking what it holds only with the version it holds.
bool Run::OpenPart() {
  part_ = openat(dir_, partName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (part_ < 0) return Stop("cannot open ");
  struct stat st;
  if (fstat(part_, &st) != 0) return Stop("cannot read ");
  size_ = static_cast<std::uint64_t>(st.st_size);
  flushedTo_ = size_;
  if (auto kept = ReadVersion(part_); kept && size_ > 0 && static_cast<std::int64_t>(size_) <= kept->total) {
    version_ = *kept;
  } else if (!Truncate(0)) {
    return Stop("cannot empty ");
  }
  if (lseek(part_, static_cast<off_t>(size_), SEEK_SET) < 0) return Stop("cannot seek in ");
  return true;
}

// Decides on the answer's head what its body does to the .part, and keeps
// the version the .part will hold before a byte of it is written: a body
// that is not the continuation or the whole file never touches the .part.
bool Run::OnHead(const net::Answer& head) {
  take_ = Take::Nothing;
  const int status = head.status;
  if (status != 200 && status != 206) return false;
  if (part_ < 0) {
    // Named by this answer: a .part of that name is resumed only while the
    // server still has its version, with a request that asks for the rest.
    Name(HeaderValue(head.headerBlock, "Content-Disposition"), head.finalUrl);
    if (!OpenPart()) return false;
    const std::string validator = Validator(head.headerBlock);
    if (status == 200 && size_ > 0 && !validator.empty() && validator == version_.validator &&
        head.contentLength == version_.total) {
      take_ = Take::Resume;
      return false;
    }
  }
  if (status == 206) {
    const auto range = ReadContentRange(HeaderValue(head.headerBlock, "Content-Range"));
    if (!range || range->first != static_cast<std::int64_t>(size_) ||
        (version_.total >= 0 && range->total != version_.total)) {
      take_ = Take::Restart;
      return false;
    }
    version_.total = range->total;
    take_ = Take::Append;
  } else {
    if (size_ > 0 && !Truncate(0)) return Stop("cannot empty ");
    version_ = Version{Validator(head.headerBlock), head.contentLength};
    take_ = Take::FromZero;
  }
  WriteVersion(part_, version_);
  return true;
}

void Run::Report(bool last) {
  if (!options_.progress) return;
  const auto now = Clock::now();
  if (!last && reported_ && now - lastReport_ < options_.progressInterval) return;
  reported_ = true;
  lastReport_ = now;
  DownloadProgress progress;
  progress.received = size_;
  progress.total = version_.total;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  if (seconds > 0) progress.bytesPerSecond = static_cast<double>(received_ - receivedAtStart_) / seconds;
  if (progress.total >= 0 && progress.bytesPerSecond > 0) {
    const double left = static_cast<double>(progress.total - static_cast<std::int64_t>(size_)) / progress.bytesPerSecond;
    progress.timeLeft = std::chrono::seconds(static_cast<std::int64_t>(std::ceil(std::max(0.0, left))));
  }
  options_.progress(progress);
}

bool Run::Truncate(std::uint64_t length) {
  if (ftruncate(part_, static_cast<off_t>(length)) != 0) return false;
  if (lseek(part_, static_cast<off_t>(length), SEEK_SET) < 0) return false;
  size_ = length;
  flushedTo_ = std::min(flushedTo_, length);
  return true;
}

// The .part, flushed, takes the first free name of the row; nothing is
// replaced, however the folder changed meanwhile.
std::expected<std::string, DownloadError> Run::Finish() {
  if (fsync(part_) != 0) {
    return FailKeepingPart(DownloadErrorCode::WriteFailed, "could not flush " + PartPath() + ": " + Reason(errno));
  }
  fremovexattr(part_, kVersionAttribute);
  for (int n = 0;; ++n) {
    const std::string candidate = NumberedName(name_, n);
    if (renameat2(dir_, partName_.c_str(), dir_, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      fsync(dir_);
      return options_.folder + "/" + candidate;
    }
    if (errno == EEXIST) continue;
    // A file system without RENAME_NOREPLACE: a link fails on a taken name too.
    if (errno == EINVAL || errno == ENOSYS) {
      if (linkat(dir_, partName_.c_str(), dir_, candidate.c_str(), 0) == 0) {
        unlinkat(dir_, partName_.c_str(), 0);
        fsync(dir_);
        return options_.folder + "/" + candidate;
      }
      if (errno == EEXIST) continue;
    }
    WriteVersion(part_, version_);
    return FailKeepingPart(DownloadErrorCode::WriteFailed, "could not name the file " + candidate + ": " + Reason(errno));
  }
}

std::expected<DownloadDone, DownloadError> Run::Go() {
  started_ = Clock::now();
  Fd dir(open(options_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) {
    return Fail(DownloadErrorCode::FolderUnusable, "cannot open the folder " + options_.folder + ": " + Reason(errno));
  }
  if (faccessat(dir.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return Fail(DownloadErrorCode::FolderUnusable, "cannot write in the folder " + options_.folder + ": " + Reason(errno));
  }
  dir_ = dir.Get();

  auto probe = Probe();
  if (!probe) return std::unexpected(probe.error());
  const std::string disposition = HeaderValue(probe->headerBlock, "Content-Disposition");
  Name(disposition, probe->finalUrl.empty() ? options_.url : probe->finalUrl);
  struct stat st;
  const bool partFound = fstatat(dir_, partName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (NameFromContentDisposition(disposition) || partFound) {
    if (!OpenPart()) return Fail(DownloadErrorCode::WriteFailed, writeWhat_ + PartPath() + ": " + Reason(writeErrno_));
  } else {
    // Some servers name the file only in the GET's answer.
    name_.clear();
    partName_.clear();
  }

  int failures = 0;
  int restarts = 0;
  int tries = 0;
  for (;;) {
    ++tries;
    const std::uint64_t from = size_;
    take_ = Take::Nothing;
    abort_ = Abort::None;
    windowStart_ = Clock::now();
    windowBytes_ = 0;
    net::Request request;
    request.url = options_.url;
    request.headers = Headers();
    request.limits = TryLimits();
    request.cancel = options_.cancel;
    if (from > 0) {
      request.resumeFrom = from;
      request.ifRange = version_.validator;
    }
    request.head = [this](const net::Answer& head) { return OnHead(head); };
    request.sink = [this](std::string_view bytes) { return Sink(bytes); };
    request.progress = [this](const net::Progress&) { Report(false); };
    auto result = client_.Send(request);
    const net::Answer& answer = result ? *result : result.error().partial;
    const int status = answer.status;

    if (abort_ == Abort::WriteError) {
      return FailKeepingPart(DownloadErrorCode::WriteFailed, writeWhat_ + PartPath() + ": " + Reason(writeErrno_));
    }
    // A head declined here ends with Cancelled too; only the token is the caller's.
    if (!result && result.error().code == net::ErrorCode::Cancelled && Cancelled()) {
      return FailKeepingPart(DownloadErrorCode::Cancelled, "cancelled");
    }

    bool whole = false;
    bool restart = take_ == Take::Restart;
    if (take_ == Take::Append || take_ == Take::FromZero) {
      whole = result.has_value() && (version_.total < 0 || static_cast<std::int64_t>(size_) == version_.total);
      if (whole && version_.total < 0) version_.total = static_cast<std::int64_t>(size_);
    } else if (take_ == Take::Resume) {
      continue;
    } else if (status == 416 && part_ >= 0) {
      const auto range = ReadContentRange(HeaderValue(answer.headerBlock, "Content-Range"));
      whole = range && range->total == static_cast<std::int64_t>(from) && from > 0 &&
              (version_.total < 0 || version_.total == range->total);
      if (whole) version_.total = range->total;
      restart = !whole;
    } else if (status >= 300 && status < 400) {
      return FailKeepingPart(DownloadErrorCode::TooManyRedirects, "too many redirects");
    } else if (status >= 400) {
      auto failure = FailKeepingPart(DownloadErrorCode::HttpStatus, "the server answered " + std::to_string(status));
      failure.error().status = status;
      return failure;
    }
    if (restart) {
      if (!Truncate(0)) {
        return FailKeepingPart(DownloadErrorCode::WriteFailed, "cannot cut back " + PartPath() + ": " + Reason(errno));
      }
      version_ = Version{};
      WriteVersion(part_, version_);
    }
    Report(whole);
    if (whole) {
      auto path = Finish();
      if (!path) return std::unexpected(path.error());
      return DownloadDone{*path, size_, received_, tries};
    }
    // A 206 of another range or version, or a 416 that does not fit: again
    // from zero at once.
    if (restart && restarts < options_.retries + 1) {
      ++restarts;
      continue;
    }
    DownloadErrorCode code = DownloadErrorCode::BadAnswer;
    std::string detail = "the server's ranges do not add up";
    if (take_ == Take::Nothing && status >= 200 && status < 300) {
      detail = "the server answered " + std::to_string(status) + " without the file";
    }
    // A 206 that ended short of the file: the rest is asked for.
    bool retryable = take_ == Take::Append;
    std::optional<net::ErrorCode> netCode;
    if (abort_ == Abort::LowSpeed) {
      retryable = true;
      code = DownloadErrorCode::Network;
      detail = "slower than " + std::to_string(options_.lowSpeedBytes) + " bytes a second";
    } else if (!result && result.error().code != net::ErrorCode::Cancelled) {
      const net::ErrorCode c = result.error().code;
      netCode = c;
      code = DownloadErrorCode::Network;
      detail = result.error().detail;
      retryable = c == net::ErrorCode::Reset || c == net::ErrorCode::IdleTimeout || c == net::ErrorCode::ConnectTimeout;
    }
    if (!retryable || failures >= options_.retries) {
      auto failure = FailKeepingPart(code, detail);
      failure.error().netCode = netCode;
      return failure;
    }
    ++failures;
    if (!WaitBeforeRetry(failures)) return FailKeepingPart(DownloadErrorCode::Cancelled, "cancelled");
  }
}

}  // namespace

std::string_view DownloadErrorName(DownloadErrorCode code) {
  switch (code) {
    case DownloadErrorCode::FolderUnusable:
      return "folder-unusable";
    case DownloadErrorCode::WriteFailed:
      return "write-failed";
    case DownloadErrorCode::HttpStatus:
      return "http-status";
    case DownloadErrorCode::TooManyRedirects:
      return "too-many-redirects";
    case DownloadErrorCode::Network:
      return "network";
    case DownloadErrorCode::BadAnswer:
      return "bad-answer";
    case DownloadErrorCode::Cancelled:
      return "cancelled";
  }
  return "unknown";
}

std::expected<DownloadDone, DownloadError> Download(net::HttpClient& client, const DownloadOptions& options) {
  return Run(client, options).Go();
}

}  // namespace kavoro

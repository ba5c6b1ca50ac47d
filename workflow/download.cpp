#include "workflow/download.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <thread>
#include <utility>

#include "inet/ascii_case.h"
#include "inet/url.h"
#include "workflow/download_disk.h"
#include "workflow/download_name.h"
#include "workflow/download_resume.h"

namespace kavoro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kPartSuffix[] = ".part";
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
// How much a run may have to fetch again after it was killed, or after a
// crash of the system: the .part's bytes past the last checkpoint.
constexpr std::uint64_t kCheckpointStep = 64 * 1024 * 1024;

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

// What the engine kept in an extended attribute before it kept a sidecar:
// "VALIDATOR\nTOTAL".
std::optional<Version> ParseFormerVersion(std::string_view text) {
  const std::size_t newline = text.rfind('\n');
  if (newline == std::string_view::npos || newline == 0) return std::nullopt;
  const auto total = ReadNumber(text.substr(newline + 1));
  if (!total) return std::nullopt;
  return Version{std::string(text.substr(0, newline)), *total};
}

// Why a try was ended from this side.
enum class Abort { None, LowSpeed, WriteError };

// What a try's answer is, decided on its head before any of its body.
enum class Take {
  Nothing,   // no usable head: an error status, a 416, no answer at all
  Append,    // a 206 that continues the .part
  FromZero,  // a 200: the whole file, into a new .part
  Restart,   // a 206 of another range or version: declined, the .part started again
  Resume,    // a 200 for a .part of the same version: declined, asked again from its length
};

DownloadErrorCode CodeOfDisk(DiskErrorCode code) {
  switch (code) {
    case DiskErrorCode::Missing:
    case DiskErrorCode::NotFolder: return DownloadErrorCode::FolderUnusable;
    case DiskErrorCode::ReadOnly: return DownloadErrorCode::FolderReadOnly;
    case DiskErrorCode::DiskFull: return DownloadErrorCode::DiskFull;
    default: return DownloadErrorCode::WriteFailed;
  }
}

class Run {
 public:
  Run(net::HttpClient& client, const DownloadOptions& options, DownloadFolder folder)
      : client_(client), options_(options), folder_(std::move(folder)) {}

  std::expected<DownloadDone, DownloadError> Go();

 private:
  // What every request of the download carries: the address, the
  // cookies and the site they may follow to, the limits of one try.
  net::Request NewRequest() const {
    net::Request request;
    request.url = url_;
    request.cookies = options_.cookies;
    request.site = options_.site;
    request.limits = TryLimits();
    request.cancel = options_.cancel;
    return request;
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
  bool Name(std::string_view contentDisposition, std::string_view url);
  bool OpenPart();
  std::optional<ResumeState> KeptState();
  bool StartOver();
  bool Resumable() const { return version_.total >= 0; }
  void KeepState();
  void ForgetState();
  bool OnHead(const net::Answer& head);
  bool Sink(std::string_view bytes);
  bool Checkpoint();
  void Report(bool last);
  bool Stop(const char* what, const DiskError& error);
  std::expected<std::string, DownloadError> Finish();
  std::string PartPath() const { return folder_.PathOf(partName_); }
  std::unexpected<DownloadError> FailWith(DownloadErrorCode code, std::string detail);
  std::unexpected<DownloadError> FailOnDisk();
  std::unexpected<DownloadError> FailKeepingPart(DownloadErrorCode code, std::string detail);
  std::string NoFreeNameDetail() const;
  std::unexpected<DownloadError> NoFreeName();

  net::HttpClient& client_;
  const DownloadOptions& options_;
  net::UrlParts url_;
  DownloadFolder folder_;
  DiskFile part_;
  std::string name_;      // empty until known
  std::string partName_;  // name_ + ".part"
  Version version_;
  std::uint64_t size_ = 0;        // bytes of the file in the .part, from its start
  std::uint64_t kept_ = 0;        // of which the sidecar says are on the disk
  std::uint64_t flushedTo_ = 0;   // where writeback was last started
  std::uint64_t received_ = 0;    // body bytes of all tries
  std::uint64_t receivedAtStart_ = 0;
  Take take_ = Take::Nothing;
  Abort abort_ = Abort::None;
  bool noFreeName_ = false;
  DiskError writeError_;
  std::string writeWhat_;  // "cannot write " ..., for a WriteError
  Clock::time_point started_;
  Clock::time_point lastReport_;
  bool reported_ = false;
  Clock::time_point windowStart_;
  std::uint64_t windowBytes_ = 0;
};

// A timed wait that the token's Cancel() ends at once.
bool Run::WaitBeforeRetry(int retry) const {
  const auto wait = options_.firstWait * (1LL << std::min(retry - 1, 16));
  if (!options_.cancel) {
    std::this_thread::sleep_for(wait);
    return true;
  }
  return options_.cancel->WaitFor(wait);
}

std::unexpected<DownloadError> Run::FailWith(DownloadErrorCode code, std::string detail) {
  auto failure = Fail(code, std::move(detail));
  failure.error().folder = options_.folder;
  return failure;
}

std::unexpected<DownloadError> Run::FailOnDisk() {
  return FailKeepingPart(CodeOfDisk(writeError_.code), writeWhat_ + PartPath() + ": " + writeError_.reason);
}

// What the .part holds is kept only where a later run can take it up: with
// its bytes flushed and the sidecar saying so. A .part of nothing, or of a
// file whose length is unknown, goes.
std::unexpected<DownloadError> Run::FailKeepingPart(DownloadErrorCode code, std::string detail) {
  std::string kept;
  if (size_ > 0 && Resumable() && part_.IsOpen() && part_.Flush()) kept_ = size_;
  if (kept_ > 0 && Resumable()) {
    KeepState();
    kept = PartPath();
  } else if (part_.IsOpen()) {
    part_.Close();
    (void)folder_.Remove(partName_);
    ForgetState();
  }
  auto failure = FailWith(code, std::move(detail));
  failure.error().partPath = std::move(kept);
  return failure;
}

// The name, and with it a .part to resume, before the first GET; a HEAD
// that is refused or fails with a status leaves both to the GET's head.
std::expected<net::Answer, DownloadError> Run::Probe() {
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0 && !WaitBeforeRetry(attempt)) return Fail(DownloadErrorCode::Cancelled, "cancelled");
    net::Request request = NewRequest();
    request.method = net::Method::Head;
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
    if (code == net::ErrorCode::TooManyRedirects) return Fail(DownloadErrorCode::TooManyRedirects, "too many redirects");
    const bool retryable = code == net::ErrorCode::Reset || code == net::ErrorCode::IdleTimeout ||
                           code == net::ErrorCode::ConnectTimeout;
    if (!retryable || attempt >= options_.retries) {
      DownloadError error{DownloadErrorCode::Network, result.error().detail, 0, code, {}, {}};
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
  if (auto written = part_.WriteAt(size_, bytes); !written) return Stop("cannot write ", written.error());
  size_ += bytes.size();
  received_ += bytes.size();
  // Writeback started as the file grows leaves the final flush little to do.
  if (size_ - flushedTo_ >= kWritebackStep) {
    part_.StartWriteback(flushedTo_, size_ - flushedTo_);
    flushedTo_ = size_;
  }
  if (size_ - kept_ >= kCheckpointStep) return Checkpoint();
  return true;
}

// The sidecar catches up with the bytes flushed, so that a run killed
// later fetches again only what came after.
bool Run::Checkpoint() {
  if (auto flushed = part_.Flush(); !flushed) return Stop("cannot flush ", flushed.error());
  kept_ = size_;
  if (Resumable()) KeepState();
  return true;
}

// Ends the try on a failure of the disk.
bool Run::Stop(const char* what, const DiskError& error) {
  writeError_ = error;
  writeWhat_ = what;
  abort_ = Abort::WriteError;
  return false;
}

bool Run::Name(std::string_view contentDisposition, std::string_view url) {
  // A name whose .part is there is the one an earlier run chose: resumed,
  // and numbered at the end if the name is taken by then.
  auto name = DownloadName(contentDisposition, url, [&](const std::string& candidate) {
    return folder_.Exists(candidate) && !folder_.Exists(candidate + kPartSuffix);
  });
  if (!name) {
    name_ = SafeName(NameFromContentDisposition(contentDisposition).value_or(NameFromUrl(url)));
    return false;
  }
  name_ = std::move(*name);
  partName_ = name_ + kPartSuffix;
  return true;
}

// The sidecar's state, or what the engine once kept in an extended
// attribute, moved into a sidecar as it is read.
std::optional<ResumeState> Run::KeptState() {
  if (auto state = ReadResumeState(folder_, partName_)) return state;
  const auto former = part_.FormerVersionAttribute();
  if (!former) return std::nullopt;
  part_.RemoveFormerVersionAttribute();
  const auto version = ParseFormerVersion(*former);
  const auto size = part_.Size();
  if (!version || !size || *size == 0 || static_cast<std::int64_t>(*size) > version->total) return std::nullopt;
  ResumeState state{version->validator, version->total, *size};
  (void)WriteResumeState(folder_, partName_, state);
  return state;
}

// Opens NAME.part, taking what it holds only with the version it holds, and
// only as far as that was flushed.
bool Run::OpenPart() {
  auto part = folder_.OpenFile(partName_);
  if (!part) return Stop("cannot open ", part.error());
  part_ = std::move(*part);
  auto size = part_.Size();
  if (!size) return Stop("cannot read ", size.error());
  flushedTo_ = 0;
  const auto kept = KeptState();
  if (kept && kept->length > 0 && kept->length <= *size && static_cast<std::int64_t>(*size) <= kept->total) {
    version_ = Version{kept->validator, kept->total};
    size_ = kept_ = flushedTo_ = kept->length;
    return true;
  }
  version_ = Version{};
  size_ = kept_ = 0;
  if (kept) ForgetState();
  return *size == 0 || StartOver();
}

// A new empty .part in place of the old: no truncation, which some file
// systems do wrong.
bool Run::StartOver() {
  part_.Close();
  if (auto removed = folder_.Remove(partName_); !removed && removed.error().code != DiskErrorCode::Missing) {
    return Stop("cannot remove ", removed.error());
  }
  auto part = folder_.CreateNew(partName_);
  if (!part) return Stop("cannot make ", part.error());
  part_ = std::move(*part);
  size_ = kept_ = flushedTo_ = 0;
  return true;
}

void Run::KeepState() { (void)WriteResumeState(folder_, partName_, ResumeState{version_.validator, version_.total, kept_}); }

void Run::ForgetState() { RemoveResumeState(folder_, partName_); }

// Decides on the answer's head what its body does to the .part, and keeps
// the version the .part will hold before a byte of it is written: a body
// that is not the continuation or the whole file never touches the .part.
bool Run::OnHead(const net::Answer& head) {
  take_ = Take::Nothing;
  const int status = head.status;
  if (status != 200 && status != 206) return false;
  if (!part_.IsOpen()) {
    // Named by this answer: a .part of that name is resumed only while the
    // server still has its version, with a request that asks for the rest.
    if (!Name(HeaderValue(head.headerBlock, "Content-Disposition"), head.finalUrl)) {
      noFreeName_ = true;
      return false;
    }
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
    const bool learned = version_.total < 0;
    version_.total = range->total;
    if (learned) KeepState();
    take_ = Take::Append;
    return true;
  }
  // The new version is told before the old bytes go, and the sidecar is
  // there before the disk can fill up, to be written over in place then.
  version_ = Version{Validator(head.headerBlock), head.contentLength};
  kept_ = 0;
  if (Resumable()) {
    KeepState();
  } else {
    ForgetState();
  }
  const auto size = part_.Size();
  if ((!size || *size > 0) && !StartOver()) return false;
  take_ = Take::FromZero;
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

// The .part, flushed, takes the first free name of the row; nothing is
// replaced, however the folder changed meanwhile.
std::expected<std::string, DownloadError> Run::Finish() {
  if (auto flushed = part_.Flush(); !flushed) {
    return FailKeepingPart(CodeOfDisk(flushed.error().code),
                           "could not flush " + PartPath() + ": " + flushed.error().reason);
  }
  kept_ = size_;
  part_.Close();
  for (int n = 0; n <= kMostNameNumber; ++n) {
    const std::string candidate = NumberedName(name_, n);
    auto named = folder_.NameWithoutReplacing(partName_, candidate);
    if (named) {
      ForgetState();
      (void)folder_.Flush();
      return folder_.PathOf(candidate);
    }
    if (named.error().code == DiskErrorCode::Exists) continue;
    // Whole and flushed: a later run finishes it at once.
    return FailKeepingPart(CodeOfDisk(named.error().code),
                           "could not name the file " + candidate + ": " + named.error().reason);
  }
  return FailKeepingPart(DownloadErrorCode::NoFreeName, NoFreeNameDetail());
}

std::string Run::NoFreeNameDetail() const {
  return "every name from " + name_ + " to " + NumberedName(name_, kMostNameNumber) + " is taken";
}

std::unexpected<DownloadError> Run::NoFreeName() { return FailWith(DownloadErrorCode::NoFreeName, NoFreeNameDetail()); }

std::expected<DownloadDone, DownloadError> Run::Go() {
  started_ = Clock::now();
  auto url = net::ReadUrl(options_.url);
  if (!url) return std::unexpected(DownloadError{DownloadErrorCode::Network, url.why, 0, net::ErrorCode::BadRequest, {}, {}});
  url_ = std::move(*url);
  auto probe = Probe();
  if (!probe) return std::unexpected(probe.error());
  const std::string disposition = HeaderValue(probe->headerBlock, "Content-Disposition");
  if (!Name(disposition, probe->finalUrl.empty() ? options_.url : probe->finalUrl)) return NoFreeName();
  if (NameFromContentDisposition(disposition) || folder_.Exists(partName_)) {
    if (!OpenPart()) return FailOnDisk();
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
    net::Request request = NewRequest();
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

    if (abort_ == Abort::WriteError) return FailOnDisk();
    if (noFreeName_) return NoFreeName();
    // A head declined here ends with Cancelled too; only the token is the caller's.
    if (!result && result.error().code == net::ErrorCode::Cancelled && Cancelled()) {
      return FailKeepingPart(DownloadErrorCode::Cancelled, "cancelled");
    }
    if (!result && result.error().code == net::ErrorCode::TooManyRedirects) {
      return FailKeepingPart(DownloadErrorCode::TooManyRedirects, "too many redirects");
    }

    bool whole = false;
    bool restart = take_ == Take::Restart;
    if (take_ == Take::Append || take_ == Take::FromZero) {
      whole = result.has_value() && (version_.total < 0 || static_cast<std::int64_t>(size_) == version_.total);
      if (whole && version_.total < 0) version_.total = static_cast<std::int64_t>(size_);
    } else if (take_ == Take::Resume) {
      continue;
    } else if (status == 416 && part_.IsOpen()) {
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
      version_ = Version{};
      ForgetState();
      if (!StartOver()) return FailOnDisk();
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
    case DownloadErrorCode::FolderReadOnly:
      return "folder-read-only";
    case DownloadErrorCode::DiskFull:
      return "disk-full";
    case DownloadErrorCode::WriteFailed:
      return "write-failed";
    case DownloadErrorCode::NoFreeName:
      return "no-free-name";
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

namespace {

DownloadError FolderError(const std::string& folder, const DiskError& disk) {
  const bool readOnly = disk.code == DiskErrorCode::ReadOnly;
  DownloadError error;
  error.code = readOnly ? DownloadErrorCode::FolderReadOnly : DownloadErrorCode::FolderUnusable;
  error.detail = (readOnly ? "cannot write in the folder " : "cannot open the folder ") + folder + ": " + disk.reason;
  error.folder = folder;
  return error;
}

}  // namespace

std::expected<DownloadDone, DownloadError> Download(net::HttpClient& client, const DownloadOptions& options) {
  auto folder = DownloadFolder::Open(options.folder);
  if (!folder) return std::unexpected(FolderError(options.folder, folder.error()));
  return Run(client, options, std::move(*folder)).Go();
}

}  // namespace kavoro

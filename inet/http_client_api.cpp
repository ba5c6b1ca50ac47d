// What the client's users call without linking the client itself: a
// program that loads the client as a module links this alone.

#include "inet/http_client.h"

namespace kavoro::net {

// The switch names every enumerator; "unknown" is reached only by a value outside the enum, such
// as one cast from an integer.
std::string_view CodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::BadRequest: return "bad-request";
    case ErrorCode::NameNotFound: return "name-not-found";
    case ErrorCode::Refused: return "refused";
    case ErrorCode::Unreachable: return "unreachable";
    case ErrorCode::ConnectTimeout: return "connect-timeout";
    case ErrorCode::IdleTimeout: return "idle-timeout";
    case ErrorCode::TotalTimeout: return "total-timeout";
    case ErrorCode::Reset: return "reset";
    case ErrorCode::Tls: return "tls";
    case ErrorCode::TooLarge: return "too-large";
    case ErrorCode::BadAnswer: return "bad-answer";
    case ErrorCode::WriteFailed: return "write-failed";
    case ErrorCode::Cancelled: return "cancelled";
    case ErrorCode::NetworkMissing: return "network-missing";
    case ErrorCode::OutOfMemory: return "out-of-memory";
    case ErrorCode::TooManyRedirects: return "too-many-redirects";
    case ErrorCode::NoNetwork: return "no-network";
    case ErrorCode::Internal: return "internal";
    case ErrorCode::HttpStatus: return "http-status";
  }
  return "unknown";
}

// The flag is set before the mutex is taken, so a request polling Cancelled() sees it at once. The
// wake runs under the lock, so SetWake cannot replace or clear it mid-call.
void CancelToken::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(mutex_);
  if (wake_) wake_();
  cancelledChanged_.notify_all();
}

// Returns true when the time passed without a cancel. The predicate makes a token cancelled before
// the call return false at once, without waiting.
bool CancelToken::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !cancelledChanged_.wait_for(lock, time, [this] { return cancelled_.load(); });
}

void CancelToken::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

}  // namespace kavoro::net

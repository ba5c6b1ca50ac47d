#pragma once
// One user's dealings with the file-hosting service: the cookie jar that
// carries the service's cookies from the captcha answer to the verification
// and the download page, and the two requests that use it. Knows no window:
// callers get data and outcomes back and decide how to show them.

#include <mutex>
#include <optional>

#include "runtime/text/text.h"

enum class ResolutionKind {
  NoDownloadId,
  NoCaptchaCode,
  CodeRejected,
  Address,             // detail: the direct download address
  PageWithoutAddress,  // detail: the whole download page, possibly empty
  Unreachable,         // detail: why the service could not be reached
};

struct ResolutionOutcome {
  ResolutionKind kind;
  Text detail;
};

class ServiceSession {
 public:
  // The bare host verifies codes and serves download pages, the www host
  // serves the captcha; either may carry a port.
  ServiceSession(Text serviceHost, Text serviceWwwHost);

  const Text& ServiceHost() const { return serviceHost_; }
  const Text& ServiceWwwHost() const { return serviceWwwHost_; }

  // Empties the jar, fetches a captcha from the www host with the jar as the
  // cookies sent and received, and returns the answer's body: the jar then
  // holds the cookies of that answer alone. A failed request leaves the jar
  // empty and gives whatever body arrived, usually none. Like every answer
  // of the service, a captcha above kProgramAnswerCeiling is refused.
  Bytes RefreshCaptcha();

  // Opens, sending nothing, the connection that the next verification will
  // go over, so that a click finds it ready: for a captcha shown. Blocks for
  // the lookup and the connect, so it belongs where the session's requests
  // run. A connection left unused past the client's keep time is closed and
  // the verification connects afresh. False when none could be opened.
  bool PreconnectVerification();

  // Verifies the code for the ID with the service and fetches the download
  // page with the cookies the verification left, both under one hold of the
  // jar so that no refresh renews it in between. ID and code are trimmed;
  // an ID box holding a file page's address gives the page's key.
  ResolutionOutcome ResolveDownloadAddress(const Text& downloadId, const Text& captchaCode);

  // A copy of the jar's cookies, for tests and diagnostics.
  Text CookieJar() const;

 private:
  const Text serviceHost_;
  const Text serviceWwwHost_;
  mutable std::mutex jarMutex_;
  Text cookieJar_;
};

// The outcome for a missing ID or code (both trimmed the same way as for a
// resolution), or none when both are there: what a click can be told before
// anything is sent.
std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode);

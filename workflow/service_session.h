#pragma once
// One user's dealings with the file-hosting service: the HTTP client, the
// cookie jar that carries the service's cookies from the captcha answer to
// the verification and the download page, and the requests that use them.
// Knows no window: callers get data and outcomes back and decide how to
// show them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "http/site_cookies.h"
#include "inet/http_client.h"
#include "runtime/text/text.h"

namespace kavoro {

enum class ResolutionKind {
  NoDownloadId,
  NoCaptchaCode,
  CodeRejected,
  Address,             // detail: the direct download address
  PageWithoutAddress,  // detail: the whole download page, possibly empty
  Unreachable,         // error: why the verification could not be made
  PageFailed,          // error: why the download page could not be fetched, the code accepted
};

struct ResolutionOutcome {
  ResolutionKind kind;
  Text detail;
  std::optional<net::Error> error;
};

// Makes the session's client, on first use, on the thread that first needs
// it: MakeHttpClient where the client is linked in, a loader where it is a
// module.
using ClientMaker = std::function<std::expected<std::unique_ptr<net::HttpClient>, net::Error>(net::ClientSettings)>;

// The ceiling the program puts on the service's answers: a captcha or a
// page larger than this is an attack, not an answer.
inline constexpr std::size_t kProgramAnswerCeiling = std::size_t{16} << 20;
// The longest any of the service's answers may take, however it trickles.
inline constexpr std::chrono::seconds kProgramAnswerDeadline{60};

// The client settings of the program's session: the answer ceiling and the
// deadline, the environment's proxies, the program's agent.
net::ClientSettings ProgramClientSettings();

// A busy service (429 or 503) is asked again after the wait its Retry-After
// names, when that is no longer than this; a longer wait, or none named,
// fails at once. So does a 408 (without a Retry-After, after a second).
inline constexpr std::chrono::seconds kLongestBusyWait{30};
inline constexpr int kBusyRetries = 2;

// A wait before asking a busy service again, as the caller is told of it: a
// plain value, to be handed to another thread as it is.
struct BusyWait {
  int status = 0;  // 429, 503 or 408
  std::chrono::seconds wait{0};
  int retry = 1;  // the retry it waits for: 1 or 2
  bool operator==(const BusyWait&) const = default;
};

// What one call of the session may be ended with, and what it tells on the
// way.
struct ServiceCall {
  // Ends the call's request, or its wait, at once; nullable, and must
  // outlive the call.
  net::CancelToken* cancel = nullptr;
  // Called on the calling thread before each wait for a busy service.
  std::function<void(const BusyWait&)> busy;
};

class ServiceSession {
 public:
  // The bare host verifies codes and serves download pages, the www host
  // serves the captcha; either may carry a port.
  ServiceSession(Text serviceHost, Text serviceWwwHost, ClientMaker makeClient,
                 net::ClientSettings settings = ProgramClientSettings());

  const Text& ServiceHost() const { return serviceHost_; }
  const Text& ServiceWwwHost() const { return serviceWwwHost_; }

  // Empties the jar, fetches a captcha from the www host, and gives the
  // answer's body: the jar then holds the cookies of that answer alone. A
  // failed request leaves the jar empty; so does an answer whose status is
  // not 2xx, which fails with HttpStatus once the waits for a busy service
  // are over.
  std::expected<Bytes, net::Error> RefreshCaptcha(const ServiceCall& call = {});

  // Opens, sending nothing, the connection that the next verification will
  // go over, so that a click finds it ready: for a captcha shown. Blocks for
  // the lookup and the connect, so it belongs where the session's requests
  // run.
  std::expected<void, net::Error> PreconnectVerification();

  // Verifies the code for the ID with the service and, once it is accepted,
  // fetches the download page with the cookies the verification left, both
  // with one copy of the jar, written back unless a refresh renewed the jar
  // meanwhile. ID and code are trimmed, and go form-encoded; an ID box
  // holding a file page's address gives the page's key. A verification
  // answered with a status not 2xx is Unreachable, a page PageFailed, both
  // with HttpStatus; the verification is never sent twice.
  ResolutionOutcome ResolveDownloadAddress(const Text& downloadId, const Text& captchaCode,
                                           const ServiceCall& call = {});

  // Closes the connections the session's client keeps and has opened
  // ahead, for a program done with the service.
  void CloseIdleConnections();

  // A copy of the jar's cookies, for tests and diagnostics.
  Text CookieJar() const;

  // The jar for a download from `url`: the service's two hosts get it (the
  // client leaves out the cookies marked Secure over http), anything else
  // nothing. Never waits for a request under way.
  std::vector<net::Cookie> CookiesForDownload(std::string_view url) const;
  // The service's hosts, which its cookies follow a redirect to.
  const std::vector<net::Authority>& Site() const { return site_; }

  // A client for downloads, made as the session's own is, with its proxies
  // and the program's agent but without the answer ceiling and deadline: a
  // file may be large and slow. The download owns it, so that it runs
  // beside the session.
  std::expected<std::unique_ptr<net::HttpClient>, net::Error> MakeDownloadClient() const;

 private:
  std::expected<net::Answer, net::Error> Send(const Text& url, int method, const Text& form,
                                              std::vector<net::Cookie> cookies, const ServiceCall& call);
  net::HttpClient* Client(std::optional<net::Error>& failure);
  // A resolution's copy of the jar back, unless a refresh came since.
  void Keep(const SiteCookies& jar, std::uint64_t generation);

  const Text serviceHost_;
  const Text serviceWwwHost_;
  const std::vector<net::Authority> site_;
  const ClientMaker makeClient_;
  const net::ClientSettings settings_;
  std::mutex clientMutex_;
  std::unique_ptr<net::HttpClient> client_;
  // Held only to read or write the jar, never across a request.
  mutable std::mutex jarMutex_;
  SiteCookies jar_;
  std::uint64_t generation_ = 0;  // of the jar: one more for each refresh
};

// The outcome for a missing ID or code (both trimmed the same way as for a
// resolution), or none when both are there: what a click can be told before
// anything is sent.
std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode);

}  // namespace kavoro

#pragma once
// One user's dealings with the file-hosting service: the HTTP client, the
// cookie jar that carries the service's cookies from the captcha answer to
// the verification and the download page, and the requests that use them.
// Knows no window: callers get data and outcomes back and decide how to
// show them.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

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
// deadline, the environment's proxies.
net::ClientSettings ProgramClientSettings();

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
  // failed request leaves the jar empty.
  std::expected<Bytes, net::Error> RefreshCaptcha();

  // Opens, sending nothing, the connection that the next verification will
  // go over, so that a click finds it ready: for a captcha shown. Blocks for
  // the lookup and the connect, so it belongs where the session's requests
  // run.
  std::expected<void, net::Error> PreconnectVerification();

  // Verifies the code for the ID with the service and, once it is accepted,
  // fetches the download page with the cookies the verification left, both
  // under one hold of the jar so that no refresh renews it in between. ID
  // and code are trimmed; an ID box holding a file page's address gives the
  // page's key.
  ResolutionOutcome ResolveDownloadAddress(const Text& downloadId, const Text& captchaCode);

  // Closes the connections the session's client keeps and has opened
  // ahead, for a program done with the service.
  void CloseIdleConnections();

  // Ends the request under way at once, and every later one, with
  // ErrorCode::Cancelled: for a program closing, so that the thread that
  // sends them can be joined at once. From any thread.
  void Stop() { stop_.Cancel(); }

  // A copy of the jar's cookies, for tests and diagnostics.
  Text CookieJar() const;

  // The jar as a Cookie line's value for a download from `url`: the
  // service's two hosts get it, any other origin nothing.
  std::string CookiesForDownload(std::string_view url) const;

  // A client for downloads, made as the session's own is, with its proxies
  // but without the answer ceiling and deadline: a file may be large and
  // slow. The download owns it, so that it runs beside the session.
  std::expected<std::unique_ptr<net::HttpClient>, net::Error> MakeDownloadClient() const;

 private:
  std::expected<net::Answer, net::Error> Send(const Text& url, int method, const Text& form);
  net::HttpClient* Client(std::optional<net::Error>& failure);

  const Text serviceHost_;
  const Text serviceWwwHost_;
  const ClientMaker makeClient_;
  const net::ClientSettings settings_;
  std::mutex clientMutex_;
  std::unique_ptr<net::HttpClient> client_;
  mutable std::mutex jarMutex_;
  Text cookieJar_;
  net::CancelToken stop_;
};

// The outcome for a missing ID or code (both trimmed the same way as for a
// resolution), or none when both are there: what a click can be told before
// anything is sent.
std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode);

}  // namespace kavoro

#pragma once
// The program's HTTP client: an object its owner holds, with its own
// settings and its own pool of kept connections. A request is a value; the
// result is either the answer or an error whose code decides and whose text
// only explains. Nothing here is process-wide.
//
// The client follows redirects itself (at most 10; the eleventh fails the
// request), keeps no cookies, and adds to the request's header lines only
// Host, the agent as User-Agent (unless a line names one), the caller's
// cookies and, with a body, Content-Length. A redirect that the credential
// rule of inet/url.h does not allow (another host or port, or down from
// https to http) drops the Cookie and Authorization lines and the caller's
// cookies for the rest of the chain. Requests on several threads at once
// are safe.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inet/cookie.h"
#include "inet/url.h"

namespace kavoro::net {

enum class Method { Get, Post, Head };

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

// How long an exchange may take. Zero means no limit.
struct Limits {
  // Until the connection is open.
  std::chrono::milliseconds connect{60000};
  // With nothing received, once connected; restarts with every byte.
  std::chrono::milliseconds idle{30000};
  // For the whole exchange, redirects included.
  std::chrono::milliseconds total{0};
  // The most bytes of body the answer may have.
  std::size_t maxBodyBytes = 0;
};

enum class ErrorCode {
  BadRequest,      // the request itself cannot go out (URL, header, proxy)
  NameNotFound,    // the host's name did not resolve
  Refused,         // the server refused the connection
  Unreachable,     // no route, or another failure to connect
  ConnectTimeout,  // no connection within the connect limit
  IdleTimeout,     // nothing received within the idle limit
  TotalTimeout,    // no complete answer within the total limit
  Reset,           // the connection broke or closed before the answer ended
  Tls,             // the TLS handshake or the certificate failed
  TooLarge,        // the body passed the limit
  BadAnswer,       // what came back is no HTTP answer, or breaks its rules
  WriteFailed,     // the body's sink refused its bytes
  Cancelled,       // the caller's token was cancelled, or its head callback declined the answer
  NetworkMissing,  // the network layer could not be loaded
  OutOfMemory,
  TooManyRedirects,  // an eleventh redirect; the partial answer is the last redirect's head
  NoNetwork,         // the system has no route or no interface to reach the host
  Internal,          // the network library refused a call of the client's own
  HttpStatus,        // never the client's: a caller's verdict on a status it cannot use (partial.status)
};

// The code's name, for logs and tools ("refused", "idle-timeout" ...).
std::string_view CodeName(ErrorCode code);

// An answer as far as it came.
struct Answer {
  int status = 0;
  // The final answer's status line and header lines, each ended by CR LF,
  // then an empty line; empty when no complete block arrived.
  std::string headerBlock;
  // The body, unless the request streamed it to a sink.
  std::string body;
  // The URL that gave the final answer, after redirects.
  std::string finalUrl;
  // The body's length as the answer states it; -1 when it states none.
  std::int64_t contentLength = -1;
  // Whether the request went over a connection already open.
  bool reusedConnection = false;
  // How long the final answer asks to wait before the next request
  // (Retry-After, in seconds or as a date; a date past is no wait); none
  // when it names no wait that can be read.
  std::optional<std::chrono::seconds> retryAfter;
};

struct Error {
  ErrorCode code = ErrorCode::BadRequest;
  // What went wrong, in plain English, naming the host and the system's
  // reason where there is one: for a log or a message's second line.
  std::string detail;
  // What had arrived when the exchange failed.
  Answer partial;
};

using Result = std::expected<Answer, Error>;

// Cancels requests from another thread: a request that carries the token
// ends within a few milliseconds of Cancel() with ErrorCode::Cancelled, and
// one sent after it at once. A token serves one request at a time.
class CancelToken {
 public:
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }

  // Waits that long, or until Cancel(): false when cancelled.
  bool WaitFor(std::chrono::milliseconds time);

  // For the client: called with the exchange's wake-up while it runs, so
  // that Cancel() interrupts a wait; null when the exchange ends.
  void SetWake(std::function<void()> wake);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::condition_variable cancelledChanged_;
  std::function<void()> wake_;
};

struct Progress {
  std::uint64_t received = 0;  // body bytes so far, the resumed offset included
  std::int64_t expected = -1;  // the whole body, when the answer says; else -1
};


struct Request {
  Method method = Method::Get;
  // Read from text by ReadUrl or MakeUrl; parts whose UrlProblem is not
  // empty fail the request with BadRequest.
  UrlParts url;
  // Sent in their order. A name or value holding CR, LF or NUL fails the
  // request with BadRequest before anything is sent.
  std::vector<Header> headers;
  // Sent after the headers as one line, "Cookie: a=1; b=2", to the URL and
  // to every redirect the credential rule allows, the secure ones over
  // https alone; no line when none goes. An item holding CR, LF or NUL
  // fails the request with BadRequest.
  std::vector<Cookie> cookies;
  // Hosts of the caller's site besides the URL's own, which the cookies and
  // credentials follow to (CredentialsFollow).
  std::vector<Authority> site;
  // The User-Agent, unless headers has one; empty for none.
  std::string agent;
  // Sent with Content-Length; a POST always sends one, empty when absent.
  std::optional<std::string> body;
  bool followRedirects = true;
  // In place of the client's limits.
  std::optional<Limits> limits;

  // Called once with the final answer as soon as its header block is in
  // (status, headerBlock, contentLength, retryAfter and finalUrl filled),
  // before any byte of its body reaches the sink or Answer::body; never for
  // a redirect that is followed. Returning false ends the request there with
  // Cancelled, the partial answer holding that block: the caller decided,
  // nothing failed.
  std::function<bool(const Answer& head)> head;
  // Body bytes as they arrive, in place of Answer::body; returning false
  // ends the request with WriteFailed.
  std::function<bool(std::string_view bytes)> sink;
  // Called as body bytes arrive, from the requesting thread.
  std::function<void(const Progress&)> progress;
  // Asks for the body from this byte on (Range), only while ifRange (an
  // ETag or a Last-Modified date) still names the server's version, when
  // given (If-Range). A 206 answer then holds the rest; a 200 the whole.
  std::uint64_t resumeFrom = 0;
  std::string ifRange;
  // Nullable; must outlive the request.
  CancelToken* cancel = nullptr;
};

// Where the client's requests go through.
struct ProxyRule {
  enum class Kind {
    Environment,  // http_proxy, https_proxy, all_proxy and no_proxy
    Direct,       // no proxy
    Given,        // list, for every host
  };
  Kind kind = Kind::Environment;
  // Entries separated by spaces or ";": "http=HOST:PORT", "https=HOST:PORT",
  // or a bare "HOST:PORT" for both; the port defaults to 80.
  std::string list;
};

struct ClientSettings {
  Limits limits;
  // A kept connection unused this long is closed. Shorter than the idle
  // limit of common servers, so that the client, not the server, usually
  // ends an idle connection.
  std::chrono::milliseconds keep{25000};
  // The most a connection opened ahead may take: one slower is no help, and
  // whatever the owner does next would wait behind it.
  std::chrono::milliseconds preconnectLimit{3000};
  ProxyRule proxy;
  // A PEM file of the certificate authorities to trust in place of the
  // system's; empty for the system's.
  std::string trustedCertificates;
  // The User-Agent of requests that name none.
  std::string agent;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // One whole exchange. A GET or HEAD found to have gone into a kept
  // connection that had died unseen is sent again once, on a fresh one, and
  // never a third time; a POST never goes into a connection kept from an
  // earlier answer, and is never sent twice.
  virtual Result Send(const Request& request) = 0;

  // Opens a connection to the URL's host and port, sending nothing, for the
  // next request there to start without a connect; closed when unused for
  // the keep time. Nothing is opened for a host reached through a proxy.
  virtual std::expected<void, Error> Preconnect(const UrlParts& url) = 0;

  // Closes every connection no request is using.
  virtual void CloseIdleConnections() = 0;
};

// A client over libcurl. Fails only on a proxy list it cannot read, or when
// libcurl cannot start.
std::expected<std::unique_ptr<HttpClient>, Error> MakeHttpClient(ClientSettings settings);

}  // namespace kavoro::net

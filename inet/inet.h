#pragma once
// The HTTP client that the request routine drives. A root handle holds the
// agent and the proxy settings, a connection handle the server, a request
// handle one exchange: send it, read its body, query its raw headers, close
// it. Handles are opaque and checked on every call; a call on a handle that
// is null, closed or of the wrong kind fails. Every failure keeps a text
// saying why, for diagnostics only.
//
// The client follows redirects itself, keeps no cookies, and adds to the
// caller's header block only the Host line, the agent as User-Agent (unless
// the block has one) and, with a body, Content-Length. A redirect that
// leaves the site of the first request, or goes from https to http, drops
// the block's Cookie and Authorization lines for the rest of the chain.
// Requests on several threads at once are safe; one handle is meant for one
// thread at a time. Connections are kept open between requests (see
// InetCloseHandle, InetPreconnect); a request that finds its kept or
// preconnected connection closed by the server is sent again once, on a
// fresh one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct InetObjectTag;
using InetHandle = InetObjectTag*;

inline constexpr int INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr int INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr int INTERNET_OPEN_TYPE_PROXY = 3;

inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr std::uint32_t INTERNET_FLAG_NEED_FILE = 0x10;
inline constexpr std::uint32_t INTERNET_FLAG_NO_COOKIES = 0x80000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x200000;
inline constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x800000;
inline constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x4000;

// A root handle. With INTERNET_OPEN_TYPE_PROXY, proxyList names proxies per
// scheme, entries separated by spaces or ";": "http=HOST:PORT" for plain
// HTTP, "https=HOST:PORT" for TLS (tunnelled), a bare "HOST:PORT" for both;
// the port defaults to 80 and an entry without a host is ignored. A
// malformed entry fails the call. These proxies serve every host: no_proxy
// does not apply to them. INTERNET_OPEN_TYPE_PRECONFIG takes the proxies of
// the environment as it is at this call (http_proxy, https_proxy, all_proxy,
// no_proxy); INTERNET_OPEN_TYPE_DIRECT uses none. An empty agent sends no
// User-Agent; an agent is cut at its first line break.
InetHandle InetOpen(const char* agent, int accessType, const char* proxyList);

// A connection handle: nothing is contacted yet. Port 0 means the scheme's
// default (80, or 443 for a request with INTERNET_FLAG_SECURE). Fails on an
// empty host or a port outside 0..65535.
InetHandle InetConnect(InetHandle root, const char* host, int port);

// A request handle for verb and objectName (path and query; bytes that may
// not stand in a request line are percent-encoded, every other byte goes as
// given). version is "HTTP/1.1" or "HTTP/1.0"; null means "HTTP/1.1".
// INTERNET_FLAG_SECURE asks for TLS; INTERNET_FLAG_NO_AUTO_REDIRECT hands
// back a redirect answer as it is. Other flags are accepted and need nothing
// from this client: it has no cache and no cookie store.
InetHandle InetOpenRequest(InetHandle connection, const char* verb, const char* objectName,
                           const char* version, std::uint32_t flags);

// Sends the request and waits for the header block of the final answer.
// headers: lines separated by CR LF, sent in their order (empty lines and
// lines without a colon are dropped). A body goes with Content-Length when
// bodyLength is not 0, and always for POST. Once per request handle; false
// when the exchange failed before an answer's headers arrived.
bool InetSendRequest(InetHandle request, const char* headers, std::size_t headersLength,
                     const void* body, std::size_t bodyLength);

// Copies up to toRead bytes of the body into buffer; *bytesRead is 0 at the
// end of the body and on every failure. An exchange that breaks off ends
// the body where it broke, with false.
bool InetReadFile(InetHandle request, void* buffer, std::size_t toRead, std::size_t* bytesRead);

// The final answer's status line and header lines, each ended by CR LF, then
// an empty line, written NUL-terminated into buffer. *length holds the
// buffer's size on entry; on success it becomes the count written without
// the NUL. When the block does not fit, nothing is written, *length becomes
// the size needed and the call fails. Fails too when no complete header
// block arrived.
bool InetQueryRawHeaders(InetHandle request, char* buffer, std::size_t* length);

// The body's length as the final answer states it (Content-Length); -1 when
// it states none or the request has no answer yet. The server's word only.
std::int64_t InetContentLength(InetHandle request);

// Makes room in body for room more bytes, in memory that a body filled in
// small reads faults in cheaply (large pages where the system has them).
void InetReserveRoom(std::vector<std::uint8_t>& body, std::size_t room);

// Opens a connection to host and port (0: the default of the scheme that
// secure names), sending nothing, and keeps it for the next request that
// connects to that address: the request starts without waiting for a
// connect. Waits for the name lookup, then at most 3 s (or the connect time
// limit, when that is shorter) for the connection. An unused connection is
// closed after the keep time. False when none could be opened, and when the
// root handle names a proxy for that host: those requests connect as usual.
bool InetPreconnect(InetHandle root, const char* host, int port, bool secure);

// Closes every connection kept or opened ahead that no request is using,
// for a program that is done with its servers.
void InetCloseIdleConnections();

// Closes a handle of any kind; a request handle's exchange ends with it. An
// exchange that ends before its answer was read to the end closes its
// connection; one read to the end leaves it open for the next request to
// the same scheme, host, port and proxy.
bool InetCloseHandle(InetHandle handle);

// Why the calling thread's last failed call failed.
std::string InetLastError();
// The last failure recorded on a handle; empty for a null or closed handle.
std::string InetHandleError(InetHandle handle);

// An exchange fails when it cannot connect within `connect`, or when it
// receives nothing for `idle` once connected; what was read until then is
// the body. A connection left unused for `keep` is closed. The limits apply
// to requests sent, and connections left open, after the change.
struct InetTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds idle{30000};
  // Shorter than the idle limit of common servers, so that the client, not
  // the server, usually ends an idle connection.
  std::chrono::milliseconds keep{25000};
};
void InetSetTimeouts(const InetTimeouts& timeouts);
InetTimeouts InetGetTimeouts();

// A PEM file of the certificate authorities that TLS servers are checked
// against, in place of the system's bundle (tests trust a certificate of
// their own this way); empty for the system's. Applies to requests sent
// after the change.
void InetSetTrustedCertificates(const std::string& pemFile);

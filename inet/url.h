#pragma once
// The one reader of URLs. A URL given as text (a caller's address, a host
// of the command line, the Location of an answer) is read here once, into
// the parts a request goes to; whatever sends or compares takes the parts.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavoro::net {

// The scheme's port: 443 for https, 80 for http.
inline constexpr int DefaultPort(bool secure) { return secure ? 443 : 80; }

// An absolute http or https URL as a request goes to it.
struct UrlParts {
  bool secure = false;
  std::string host;  // a name, an IPv4 address, or an IPv6 address in brackets
  int port = 80;
  std::string target;  // path and query as they go into the request line

  // "scheme://host[:port]", the port only when it is not the scheme's own.
  std::string Origin() const;
  std::string Url() const { return Origin() + target; }
};

// A host, with the port written after it (0 when none was).
struct Authority {
  std::string host;
  int port = 0;
};

// What text was read as, or why it could not be read. (Not std::expected:
// the fuzz targets' compiler has none.)
template <typename T>
struct Reading {
  std::optional<T> value;
  std::string why;  // empty when there is a value

  explicit operator bool() const { return value.has_value(); }
  T& operator*() { return *value; }
  const T& operator*() const { return *value; }
  T* operator->() { return &*value; }
  const T* operator->() const { return &*value; }
};

// Whether text can stand as the host of a URL: letters, digits, "-", "."
// and "_", at most 253 of them, not beginning with "-" or "." and without
// an empty label (".."); or an IPv6 address in brackets. Anything else (a
// space, "?", "@", a GBK byte) would change what the URL means.
bool IsHostName(std::string_view text);

// Reads "HOST" or "HOST:PORT": a host name (IsHostName), a port of 1 to
// 65535; why not otherwise.
Reading<Authority> ReadAuthority(std::string_view text);

// The parts of a request to host and port (0: the scheme's own) for the
// object name, encoded as RequestTarget does; why not when the host is no
// host name or the port is not one of 1 to 65535.
Reading<UrlParts> MakeUrl(bool secure, std::string_view host, int port, std::string_view objectName);

// Reads "http://" or "https://" (any letter case), the host, an optional
// port, then the rest as the object name; the authority ends at the first
// "/" or "?". Why not, when the scheme is another or MakeUrl refuses.
Reading<UrlParts> ReadUrl(std::string_view url);

// Where a Location value sends a request that went to base: an absolute
// http or https URL, one without a scheme ("//host/path"), a path or a
// query, resolved as RFC 3986 resolves references, without its fragment.
// Bytes that may not stand in a request line are percent-encoded first
// ("#" excepted: there it starts the fragment). Nothing for an empty value,
// another scheme, or a host that is no host name.
std::optional<UrlParts> ResolveLocation(const UrlParts& base, std::string_view location);

// Why parts made by hand cannot go out: a host that is no host name, a port
// out of range, a target that is not a path or holds a byte the request
// line cannot carry. Nothing when they can.
std::optional<std::string> UrlProblem(const UrlParts& url);

// Whether two URLs have one origin: the same scheme, host (without letter
// case or a final dot) and port.
bool SameOrigin(const UrlParts& first, const UrlParts& second);

// Whether url is on one of the site's hosts: the host (without letter case
// or a final dot) and the port written with it, or the scheme's own when
// none was.
bool OnSite(const UrlParts& url, std::span<const Authority> site);

// Whether a redirect from `from` to `to` keeps the caller's cookies and
// credentials: within one origin; to another host of the site over the
// same scheme; from http up to https on the same host, whatever the port
// (the port goes with the scheme, and TLS vouches for the host); never from
// https down to http.
bool CredentialsFollow(const UrlParts& from, const UrlParts& to, std::span<const Authority> site);

// The object name as it goes into the request line: a space, a control byte,
// "#" or a byte of 0x80 and above becomes "%XX"; every other byte, "%"
// included, stays as given. "#" is encoded because the names the program
// builds carry no fragment: a "#" in them is data (a pasted ID), and sent
// raw it would end the path. A name that does not begin with "/" gets one.
std::string RequestTarget(std::string_view objectName);

// The same encoding for a whole URL the program built, as a Referer carries
// it: a header value that can hold no CR, LF or other control byte.
std::string EncodeRequestUrl(std::string_view url);

}  // namespace kavoro::net

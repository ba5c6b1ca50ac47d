#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kavoro::net {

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

// The scheme's port: 443 for https, 80 for http.
inline constexpr int DefaultPort(bool secure) { return secure ? 443 : 80; }

// Reads "http://" or "https://" (any letter case), the host, an optional
// port, then the rest as the target, percent-encoded as RequestTarget does;
// the authority ends at the first "/" or "?". Why not, when the scheme is
// another, the host is no host name, or the port is not one of 1 to 65535.
std::expected<UrlParts, std::string> ReadUrl(std::string_view url);

}  // namespace kavoro::net

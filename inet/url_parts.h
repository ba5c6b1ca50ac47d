#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "inet/default_port.h"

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

// A host, with the port written after it (0 when none was).
struct Authority {
  std::string host;
  int port = 0;
};

// Reads "HOST" or "HOST:PORT": a host name (IsHostName), a port of 1 to
// 65535; why not otherwise.
std::expected<Authority, std::string> ReadAuthority(std::string_view text);

// Whether two URLs have one origin: the same scheme, host (without letter
// case or a final dot) and port. Unreadable URLs share none.
bool SameOrigin(std::string_view first, std::string_view second);

// Reads "http://" or "https://" (any letter case), the host, an optional
// port, then the rest as the target, percent-encoded as RequestTarget does;
// the authority ends at the first "/" or "?". Why not, when the scheme is
// another, the host is no host name, or the port is not one of 1 to 65535.
std::expected<UrlParts, std::string> ReadUrl(std::string_view url);

}  // namespace kavoro::net

/*
 * Reads URL text into UrlParts and reports failures through std::expected. ReadUrl splits off the
 * scheme and the authority and checks them through ReadAuthority and IsHostName. It then turns the
 * rest into a request target with RequestTarget. SameOrigin compares two URL texts by reading both
 * first, then comparing scheme, port and the host through OriginHost.
 */
#include "inet/url_parts.h"

#include <charconv>

#include "inet/ascii_case.h"
#include "inet/host_name.h"
#include "inet/request_target.h"

namespace kavoro::net {
namespace {

// The host as origins compare it.
std::string OriginHost(std::string host) {
  // Lowers the letter case and drops a single final dot: "Host.Example." becomes "host.example".
  host = LowerAscii(std::move(host));
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

}  // namespace

std::string UrlParts::Origin() const {
  std::string origin = std::string(secure ? "https://" : "http://") + host;
  if (port != DefaultPort(secure)) origin += ":" + std::to_string(port);
  return origin;
}

std::expected<Authority, std::string> ReadAuthority(std::string_view text) {
  Authority authority;
  const std::size_t bracket = text.rfind(']');
  const std::size_t colon = text.rfind(':');
  // The port starts only at a colon after the last "]", keeping the colons of a bracketed IPv6
  // address in the host.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view digits = text.substr(colon + 1);
    auto [last, code] = std::from_chars(digits.data(), digits.data() + digits.size(), authority.port);
    if (code != std::errc() || last != digits.data() + digits.size() || authority.port < 1 ||
        authority.port > 65535) {
      return std::unexpected("bad port \"" + std::string(digits) + "\"");
    }
    text = text.substr(0, colon);
  }
  if (!IsHostName(text)) return std::unexpected("bad host name \"" + std::string(text) + "\"");
  authority.host = text;
  return authority;
}

std::expected<UrlParts, std::string> ReadUrl(std::string_view url) {
  UrlParts parts;
  if (StartsWithNoCase(url, "https://")) {
    parts.secure = true;
    url.remove_prefix(8);
  } else if (StartsWithNoCase(url, "http://")) {
    url.remove_prefix(7);
  } else {
    return std::unexpected("not an http or https URL: " + std::string(url));
  }
  const std::size_t end = url.find_first_of("/?");
  const std::string_view authority = url.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? std::string_view() : url.substr(end);

  auto read = ReadAuthority(authority);
  if (!read) return std::unexpected(std::move(read.error()));
  parts.host = std::move(read->host);
  parts.port = read->port != 0 ? read->port : DefaultPort(parts.secure);
  parts.target = RequestTarget(rest);
  return parts;
}

bool SameOrigin(std::string_view first, std::string_view second) {
  const auto a = ReadUrl(first);
  const auto b = ReadUrl(second);
  // If either text fails to read, the answer is false.
  return a && b && a->secure == b->secure && a->port == b->port && OriginHost(a->host) == OriginHost(b->host);
}

}  // namespace kavoro::net

/*
 * Reads and resolves http and https URLs into UrlParts, and judges where requests and credentials
 * may go. Text enters through ReadUrl, MakeUrl or ResolveLocation, each of which checks the host
 * with IsHostName and the port range. They build the target with percent-encoding, and references
 * also go through RFC 3986 dot-segment removal. Hosts are compared through OriginHost, which
 * lowers the letter case and drops one final dot; SameOrigin, OnSite and CredentialsFollow build
 * on that comparison.
 */
#include "inet/url.h"

#include <algorithm>
#include <charconv>

#include "inet/ascii_case.h"

namespace kavoro::net {
namespace {

// Keep leaves "#" as it is so ResolveLocation can find the fragment; Encode turns it into %23 for
// names that carry none.
enum class FragmentMark { Keep, Encode };

bool IsUnsafeByte(unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; }

std::string Encode(std::string_view text, FragmentMark mark) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Each unsafe byte becomes "%" and its two nibbles in upper-case hex: a space gives %20, byte
    // 0xC3 gives %C3, and "%" itself is left alone.
    if (IsUnsafeByte(byte) || (c == '#' && mark == FragmentMark::Encode)) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool IsIpv6Byte(unsigned char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

// The host as origins compare it.
std::string OriginHost(std::string_view host) {
  // "Example.COM." and "example.com" both give "example.com"; only one final dot is dropped.
  std::string lowered = LowerAscii(std::string(host));
  if (!lowered.empty() && lowered.back() == '.') lowered.pop_back();
  return lowered;
}

bool SameHost(const UrlParts& first, const UrlParts& second) {
  return OriginHost(first.host) == OriginHost(second.host);
}

// ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool IsScheme(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
  });
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
  // Moves segments from input to output one at a time, each ".." dropping output's last segment.
  // For "/a/b/../c", output grows to "/a", then "/a/b", falls back to "/a" at "/../", and ends as
  // "/a/c".
  std::string output;
  const auto dropLastSegment = [&output] {
    const std::size_t slash = output.rfind('/');
    // With no slash left, the whole output is erased, so ".." cannot climb above the root.
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t end = input.find('/', 1);
      output += input.substr(0, end);
      input = end == std::string_view::npos ? std::string_view() : input.substr(end);
    }
  }
  return output;
}

// "PATH?QUERY" split before the "?"; the query keeps it.
std::pair<std::string_view, std::string_view> PathAndQuery(std::string_view target) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question)};
}

// "AUTHORITY[/PATH][?QUERY]" of a reference, already encoded.
std::optional<UrlParts> FromAuthority(bool secure, std::string_view rest) {
  // The authority ends at the first "/" or "?"; a reference with neither is all authority and gets
  // the path "/".
  const std::size_t end = rest.find_first_of("/?");
  auto authority = ReadAuthority(rest.substr(0, end));
  if (!authority) return std::nullopt;
  const auto [path, query] = PathAndQuery(end == std::string_view::npos ? std::string_view() : rest.substr(end));
  std::string target = RemoveDotSegments(path);
  if (target.empty() || target.front() != '/') target.insert(0, "/");
  // A port of 0 means none was written, so the scheme's default is used.
  UrlParts parts{secure, std::move(authority->host), authority->port != 0 ? authority->port : DefaultPort(secure),
                 target + std::string(query)};
  return parts;
}

}  // namespace

std::string UrlParts::Origin() const {
  std::string origin = std::string(secure ? "https://" : "http://") + host;
  if (port != DefaultPort(secure)) origin += ":" + std::to_string(port);
  return origin;
}

bool IsHostName(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    std::string_view inside = text.substr(1, text.size() - 2);
    return std::all_of(inside.begin(), inside.end(), [](char c) { return IsIpv6Byte(c); });
  }
  // At most 253 bytes; a leading "-" or "." and an empty label ".." are refused.
  if (text.empty() || text.size() > 253 || text.front() == '-' || text.front() == '.') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return IsNameByte(c); }) &&
         text.find("..") == std::string_view::npos;
}

Reading<Authority> ReadAuthority(std::string_view text) {
  Authority authority;
  // Only a colon after the last "]" starts a port, so "[::1]:8080" has port 8080 while "[::1]" has
  // none.
  const std::size_t bracket = text.rfind(']');
  const std::size_t colon = text.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view digits = text.substr(colon + 1);
    // An empty port, as in "host:", or one with trailing text or outside 1 to 65535 is refused;
    // port 0 is thereby kept for "none written".
    auto [last, code] = std::from_chars(digits.data(), digits.data() + digits.size(), authority.port);
    if (code != std::errc() || last != digits.data() + digits.size() || authority.port < 1 ||
        authority.port > 65535) {
      return {std::nullopt, "bad port \"" + std::string(digits) + "\""};
    }
    text = text.substr(0, colon);
  }
  if (!IsHostName(text)) return {std::nullopt, "bad host name \"" + std::string(text) + "\""};
  authority.host = text;
  return {std::move(authority), {}};
}

Reading<UrlParts> MakeUrl(bool secure, std::string_view host, int port, std::string_view objectName) {
  if (!IsHostName(host)) return {std::nullopt, "bad host name \"" + std::string(host) + "\""};
  if (port < 0 || port > 65535) return {std::nullopt, "bad port \"" + std::to_string(port) + "\""};
  return {UrlParts{secure, std::string(host), port != 0 ? port : DefaultPort(secure), RequestTarget(objectName)}, {}};
}

Reading<UrlParts> ReadUrl(std::string_view url) {
  bool secure = false;
  if (StartsWithNoCase(url, "https://")) {
    secure = true;
    url.remove_prefix(8);
  } else if (StartsWithNoCase(url, "http://")) {
    url.remove_prefix(7);
  } else {
    return {std::nullopt, "not an http or https URL: " + std::string(url)};
  }
  const std::size_t end = url.find_first_of("/?");
  auto authority = ReadAuthority(url.substr(0, end));
  if (!authority) return {std::nullopt, std::move(authority.why)};
  return MakeUrl(secure, authority->host, authority->port,
                 end == std::string_view::npos ? std::string_view() : url.substr(end));
}

std::optional<UrlParts> ResolveLocation(const UrlParts& base, std::string_view location) {
  // Encoding happens before the fragment is cut, and "#" survives encoding so it can still be
  // found.
  std::string reference = Encode(location, FragmentMark::Keep);
  if (const std::size_t hash = reference.find('#'); hash != std::string::npos) reference.resize(hash);
  if (reference.empty()) return std::nullopt;

  const std::size_t colon = reference.find(':');
  // A colon ends a scheme only when it comes before any "/" or "?" and follows a valid scheme
  // name. So "/a:b" stays a path, while "mailto:x" is refused below.
  if (colon != std::string::npos && colon < reference.find_first_of("/?") &&
      IsScheme(std::string_view(reference).substr(0, colon))) {
    const std::string scheme = LowerAscii(reference.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const std::string_view rest = std::string_view(reference).substr(colon + 1);
    // "http:path" without "//" has no authority and is refused.
    if (!rest.starts_with("//")) return std::nullopt;
    return FromAuthority(scheme == "https", rest.substr(2));
  }
  if (reference.starts_with("//")) return FromAuthority(base.secure, std::string_view(reference).substr(2));

  const auto [basePath, baseQuery] = PathAndQuery(base.target);
  const auto [path, query] = PathAndQuery(reference);
  UrlParts resolved = base;
  // An empty path keeps the base path, with the reference's query if any, else the base's: base
  // "/dir/page?x" and "?z" give "/dir/page?z".
  if (path.empty()) {
    resolved.target = std::string(basePath) + std::string(query.empty() ? baseQuery : query);
    return resolved;
  }
  // A relative path replaces the base's last segment: base "/dir/page" and "next?y" merge to
  // "/dir/next" and end as "/dir/next?y".
  std::string merged = path.front() == '/'
                           ? std::string(path)
                           : std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(path);
  std::string target = RemoveDotSegments(merged);
  if (target.empty() || target.front() != '/') target.insert(0, "/");
  resolved.target = target + std::string(query);
  return resolved;
}

std::optional<std::string> UrlProblem(const UrlParts& url) {
  if (!IsHostName(url.host)) return "bad host name \"" + url.host + "\"";
  if (url.port < 1 || url.port > 65535) return "bad port \"" + std::to_string(url.port) + "\"";
  // "#" is refused as well as unsafe bytes, since in a target it would start a fragment.
  const bool safe = std::none_of(url.target.begin(), url.target.end(), [](char c) {
    return IsUnsafeByte(static_cast<unsigned char>(c)) || c == '#';
  });
  if (!url.target.starts_with('/') || !safe) return "a target that cannot stand in a request line";
  return std::nullopt;
}

bool SameOrigin(const UrlParts& first, const UrlParts& second) {
  return first.secure == second.secure && first.port == second.port && SameHost(first, second);
}

bool OnSite(const UrlParts& url, std::span<const Authority> site) {
  return std::any_of(site.begin(), site.end(), [&](const Authority& host) {
    // A site entry without a port matches the default port of url's own scheme.
    return OriginHost(host.host) == OriginHost(url.host) &&
           url.port == (host.port != 0 ? host.port : DefaultPort(url.secure));
  });
}

bool CredentialsFollow(const UrlParts& from, const UrlParts& to, std::span<const Authority> site) {
  if (SameOrigin(from, to)) return true;
  if (from.secure && !to.secure) return false;
  if (!from.secure && to.secure && SameHost(from, to)) return true;
  return from.secure == to.secure && OnSite(to, site);
}

std::string EncodeRequestUrl(std::string_view url) { return Encode(url, FragmentMark::Encode); }

std::string RequestTarget(std::string_view objectName) {
  std::string encoded = EncodeRequestUrl(objectName);
  // An empty name becomes "/".
  return encoded.empty() || encoded.front() != '/' ? "/" + encoded : encoded;
}

}  // namespace kavoro::net

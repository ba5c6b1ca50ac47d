/*
 * Builds the proxy for each request. ParseProxyList reads an explicit list and EnvironmentProxies
 * reads the environment variables, both into a ProxyList. ProxyFor then picks that scheme's proxy
 * for a host, unless BypassesProxy finds the host in noProxy, and gives it a scheme when it has
 * none.
 */
#include "inet/proxy_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>

#include "inet/url.h"

namespace kavoro::net {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == ';' || c == '\t'; }

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// An empty variable counts as unset, so the next name is tried; with none set the result is empty.
std::string FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

std::string_view Trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "HOST[:PORT]" as "host:port"; the empty text for an empty address.
bool ReadAddress(std::string_view address, std::string& out, std::string& error) {
  if (address.substr(0, 7) == "http://") address.remove_prefix(7);
  if (!address.empty() && address.back() == '/') address.remove_suffix(1);
  out.clear();
  if (address.empty()) return true;
  auto authority = ReadAuthority(address);
  if (!authority) {
    error = "bad proxy address \"" + std::string(address) + "\": " + authority.why;
    return false;
  }
  const int port = authority->port != 0 ? authority->port : DefaultPort(false);
  out = authority->host + ":" + std::to_string(port);
  return true;
}

}  // namespace

bool ParseProxyList(std::string_view list, ProxyList& proxies, std::string& error) {
  proxies = {};
  std::size_t pos = 0;
  while (pos < list.size()) {
    if (IsSeparator(list[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < list.size() && !IsSeparator(list[end])) ++end;
    std::string_view entry = list.substr(pos, end - pos);
    pos = end;

    std::string_view scheme;
    // Splits at the first "=" only, and the scheme is compared exactly, so "HTTP=" or "ftp="
    // entries are parsed and then set nothing. Example: "http=a:3128 b:8080" first sets http to
    // "a:3128", then the bare entry sets both to "b:8080".
    std::size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      scheme = entry.substr(0, equals);
      entry.remove_prefix(equals + 1);
    }
    std::string address;
    if (!ReadAddress(entry, address, error)) return false;
    // An entry such as "https=" has no host and leaves the list as it was.
    if (address.empty()) continue;
    if (scheme.empty()) {
      proxies.http = address;
      proxies.https = address;
    } else if (scheme == "http") {
      proxies.http = address;
    } else if (scheme == "https") {
      proxies.https = address;
    }
  }
  return true;
}

ProxyList EnvironmentProxies() {
  ProxyList proxies;
  // A scheme's own variable wins, and all_proxy only fills a scheme left empty; values are kept as
  // written, URLs included.
  std::string all = FirstSet({"all_proxy", "ALL_PROXY"});
  proxies.http = FirstSet({"http_proxy"});
  proxies.https = FirstSet({"https_proxy", "HTTPS_PROXY"});
  if (proxies.http.empty()) proxies.http = all;
  if (proxies.https.empty()) proxies.https = all;
  proxies.noProxy = FirstSet({"no_proxy", "NO_PROXY"});
  return proxies;
}

bool BypassesProxy(std::string_view noProxy, std::string_view host) {
  if (Trimmed(noProxy) == "*") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string name = Lower(host);
  while (!noProxy.empty()) {
    std::size_t comma = noProxy.find(',');
    std::string_view entry = Trimmed(noProxy.substr(0, comma));
    noProxy = comma == std::string_view::npos ? std::string_view() : noProxy.substr(comma + 1);
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') entry = entry.substr(1, entry.size() - 2);
    // With the leading dot dropped, ".kavoro.test" and "kavoro.test" behave alike.
    if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    const std::string domain = Lower(entry);
    if (name == domain) return true;
    if (name.size() > domain.size() && name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
        name[name.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::string ProxyFor(const ProxyList& proxies, bool secure, std::string_view host) {
  const std::string& proxy = secure ? proxies.https : proxies.http;
  if (proxy.empty() || BypassesProxy(proxies.noProxy, host)) return {};
  return proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
}

bool ProxyWantsAbsoluteTarget(std::string_view proxy) {
  return !proxy.empty() && Lower(proxy.substr(0, 5)) != "socks";
}

}  // namespace kavoro::net

#pragma once

#include <string>
#include <string_view>

namespace kavoro::net {

// The proxies a client uses: for each scheme a proxy as curl takes it
// ("host:port", or a URL from the environment), empty for a direct
// connection; and the hosts reached directly all the same.
struct ProxyList {
  std::string http;
  std::string https;
  std::string noProxy;  // as no_proxy writes it: names, domains, addresses, "*"
};

// Reads a list of entries separated by spaces or ";": "http=HOST[:PORT]",
// "https=HOST[:PORT]", or a bare "HOST[:PORT]" for both schemes; a later
// entry for a scheme replaces an earlier one; entries for other schemes are
// ignored. An optional "http://" before the host is skipped, the port
// defaults to 80, and an entry without a host is ignored. False, with the
// reason in error, for a bad host or port. Such a list bypasses no host.
bool ParseProxyList(std::string_view list, ProxyList& proxies, std::string& error);

// The proxies that the environment names, read as curl reads them:
// http_proxy (lower case only, since a CGI program's HTTP_PROXY comes from
// a request header), https_proxy or HTTPS_PROXY, all_proxy or ALL_PROXY for
// a scheme without its own, and no_proxy or NO_PROXY.
ProxyList EnvironmentProxies();

// Whether host is in a no_proxy list (entries separated by commas): "*"
// alone covers every host; an entry covers the host it names and every name
// below it ("kavoro.test" and ".kavoro.test" both cover "www.kavoro.test").
// Names are compared without letter case; ports are not looked at.
bool BypassesProxy(std::string_view noProxy, std::string_view host);

// The proxy for one request to host, as CURLOPT_PROXY takes it; empty for
// a direct connection.
std::string ProxyFor(const ProxyList& proxies, bool secure, std::string_view host);

// Whether a plain-HTTP request through that proxy names the whole URL in
// its request line: true for an HTTP proxy, false for a SOCKS one.
bool ProxyWantsAbsoluteTarget(std::string_view proxy);

}  // namespace kavoro::net

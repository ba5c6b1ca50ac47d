/*
 * Builds the libcurl-backed HttpClient. MakeHttpClient starts curl once, turns the proxy rule into
 * a ProxyList and hands both, with the settings, to a CurlClient. Send checks the URL, every
 * header, every cookie and the cancel token before anything goes out. It then copies the request
 * into ExchangeSettings, filling gaps from the client's settings, and runs one Exchange over the
 * client's pool. Preconnect opens a direct socket ahead and parks it in that same pool.
 */
#include "inet/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "inet/connect_socket.h"
#include "inet/connection_pool.h"
#include "inet/exchange.h"
#include "inet/header_list.h"
#include "inet/proxy_list.h"
#include "inet/url.h"

namespace kavoro::net {
namespace {

// curl_global_init must run once before any other curl call and is not safe
// to race with one.
bool StartCurl() {
  // The code is kept, so later calls repeat the first outcome without calling curl_global_init
  // again; a failed start stays failed.
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code == CURLE_OK;
}

std::unexpected<Error> Refuse(ErrorCode code, std::string detail) {
  return std::unexpected(Error{code, std::move(detail), {}});
}

class CurlClient final : public HttpClient {
 public:
  CurlClient(ClientSettings settings, ProxyList proxies)
      : settings_(std::move(settings)), proxies_(std::move(proxies)), pool_(settings_.keep) {}

  Result Send(const Request& request) override {
    // Every refusal in this block comes before the Exchange is built, so none of them reaches the
    // network.
    if (auto problem = UrlProblem(request.url)) return Refuse(ErrorCode::BadRequest, *problem);
    for (const Header& header : request.headers) {
      if (!IsSendableHeader(header)) {
        return Refuse(ErrorCode::BadRequest, "a header line that would not stay one line: " + header.name);
      }
    }
    for (const Cookie& cookie : request.cookies) {
      if (!IsSendableHeader({"Cookie", cookie.item})) {
        return Refuse(ErrorCode::BadRequest, "a cookie that would not stay in its line");
      }
    }
    if (request.cancel && request.cancel->Cancelled()) return Refuse(ErrorCode::Cancelled, "cancelled");

    ExchangeSettings settings;
    settings.url = request.url;
    settings.method = request.method;
    settings.headers = request.headers;
    settings.cookies = request.cookies;
    settings.site = request.site;
    // With resumeFrom 1000, "Range: bytes=1000-" is added. If-Range is added only when ifRange has
    // a value. The check below looks at the last header, which is If-Range when one was added and
    // otherwise the Range line just built.
    if (request.resumeFrom > 0) {
      settings.headers.push_back({"Range", "bytes=" + std::to_string(request.resumeFrom) + "-"});
      if (!request.ifRange.empty()) settings.headers.push_back({"If-Range", request.ifRange});
      if (!IsSendableHeader(settings.headers.back())) return Refuse(ErrorCode::BadRequest, "a bad If-Range value");
    }
    // A line break would end the User-Agent line early and start another.
    const std::string& agent = request.agent.empty() ? settings_.agent : request.agent;
    // Cutting at the first CR, LF or NUL keeps only what comes before it, so "a\r\nX: y" becomes
    // "a"; an empty agent stays empty.
    settings.agent = agent.substr(0, agent.find_first_of(std::string_view("\r\n\0", 3)));
    settings.proxies = proxies_;
    settings.followRedirects = request.followRedirects;
    settings.body = request.body;
    // Per-request limits replace the client's as a whole, not field by field.
    settings.limits = request.limits.value_or(settings_.limits);
    settings.trustedCertificates = settings_.trustedCertificates;
    settings.resumeFrom = request.resumeFrom;
    settings.head = request.head;
    settings.sink = request.sink;
    settings.progress = request.progress;
    settings.cancel = request.cancel;
    Exchange exchange(std::move(settings), pool_);
    return exchange.Run();
  }

  std::expected<void, Error> Preconnect(const UrlParts& url) override {
    if (auto problem = UrlProblem(url)) return Refuse(ErrorCode::BadRequest, *problem);
    if (!ProxyFor(proxies_, url.secure, url.host).empty()) {
      return Refuse(ErrorCode::BadRequest, "the host is reached through a proxy");
    }
    std::chrono::milliseconds limit = settings_.preconnectLimit;
    // A nonzero connect limit can only shorten the preconnect limit: 3000 ms with a 1000 ms
    // connect limit gives 1000. A zero connect limit means none and leaves 3000.
    if (settings_.limits.connect.count() > 0) limit = std::min(limit, settings_.limits.connect);
    Error error;
    Socket fd = ConnectSocket(url.host, url.port, limit, error);
    if (fd == kNoSocket) return std::unexpected(std::move(error));
    // From here the pool holds the socket, for a later exchange to take.
    pool_.ParkSocket(fd);
    return {};
  }

  void CloseIdleConnections() override { pool_.CloseIdle(); }

 private:
  const ClientSettings settings_;
  const ProxyList proxies_;
  ConnectionPool pool_;
};

}  // namespace

std::expected<std::unique_ptr<HttpClient>, Error> MakeHttpClient(ClientSettings settings) {
  if (!StartCurl()) return Refuse(ErrorCode::Internal, "curl could not be initialised");
  ProxyList proxies;
  // The environment's proxies are read once, here, and this client keeps that list. Direct leaves
  // the list empty.
  switch (settings.proxy.kind) {
    case ProxyRule::Kind::Environment:
      proxies = EnvironmentProxies();
      break;
    case ProxyRule::Kind::Direct:
      break;
    case ProxyRule::Kind::Given: {
      std::string error;
      if (!ParseProxyList(settings.proxy.list, proxies, error)) return Refuse(ErrorCode::BadRequest, error);
      break;
    }
  }
  return std::make_unique<CurlClient>(std::move(settings), std::move(proxies));
}

}  // namespace kavoro::net

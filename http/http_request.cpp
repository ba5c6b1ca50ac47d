#include "http/http_request.h"

#include <string>

#include "http/merge_cookies.h"
#include "http/request_headers.h"

namespace net = kavoro::net;


Bytes HttpRequest(const Text& url, int method, const Text& postText, OptionalRef<Text> cookies,
                  OptionalRef<Text> newCookies, OptionalRef<Text> extraHeaders, OptionalRef<Text> location,
                  int noRedirect, OptionalRef<Bytes> postBytes, const std::optional<Text>& proxy,
                  OptionalRef<Text> rawHeaders) {
  auto client = net::MakeHttpClient({});
  if (!client) return Bytes();
  return HttpRequest(**client, nullptr, url, method, postText, cookies, newCookies, extraHeaders, location,
                     noRedirect, postBytes, proxy, rawHeaders);
}

Bytes HttpRequest(net::HttpClient& client, std::optional<net::Error>* failure, const Text& url, int method,
                  const Text& postText, OptionalRef<Text> cookies, OptionalRef<Text> newCookies,
                  OptionalRef<Text> extraHeaders, OptionalRef<Text> location, int noRedirect,
                  OptionalRef<Bytes> postBytes, const std::optional<Text>& proxy, OptionalRef<Text> rawHeaders) {
  Text cookiesScratch, newCookiesScratch, headersScratch, locationScratch, rawHeadersScratch;
  Bytes postBytesScratch;
  Text& cookieText = cookies.Or(cookiesScratch);
  Text& newCookieText = newCookies.Or(newCookiesScratch);
  Text& headers = extraHeaders.Or(headersScratch);
  Text& locationText = location.Or(locationScratch);
  Text& rawHeaderText = rawHeaders.Or(rawHeadersScratch);
  Bytes& body = postBytes.Or(postBytesScratch);
  std::optional<net::Error> scratchFailure;
  std::optional<net::Error>& why = failure ? *failure : scratchFailure;
  why.reset();

  // A supplied proxy serves this call alone.
  std::unique_ptr<net::HttpClient> proxied;
  if (proxy) {
    net::ClientSettings settings;
    settings.proxy = {net::ProxyRule::Kind::Given, ConcatText("http=", *proxy).Str()};
    auto made = net::MakeHttpClient(std::move(settings));
    if (!made) {
      why = std::move(made.error());
      return Bytes();
    }
    proxied = std::move(*made);
  }
  if (!RoutineRequest(url, method, Bytes(), Text(), true)) {
    why = net::Error{net::ErrorCode::BadRequest, "no host or no usable port in " + url.Str(), {}};
    return Bytes();
  }

  CompleteHeaders(headers, url, cookieText);
  if (method != 0 && BytesLength(body) == 0) body = TextToBytes(postText);
  std::optional<net::Request> request = RoutineRequest(url, method, body, headers, noRedirect == 0);
  net::Result result = (proxied ? *proxied : client).Send(*request);

  Bytes answer;
  if (result) {
    answer.assign(result->body.begin(), result->body.end());
    rawHeaderText = RoutineRawHeaders(*result);
  } else {
    const net::Answer& partial = result.error().partial;
    if (result.error().code != net::ErrorCode::TooLarge) answer.assign(partial.body.begin(), partial.body.end());
    rawHeaderText = RoutineRawHeaders(partial);
    why = std::move(result.error());
  }

  ScanHeaders(rawHeaderText, newCookieText, locationText);
  if (cookies.Supplied()) MergeCookies(cookieText, newCookieText);
  if (CompareText(locationText, Text()) == 0) locationText = rawHeaderText;
  return answer;
}

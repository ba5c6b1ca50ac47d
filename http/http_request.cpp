#include "http/http_request.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "http/merge_cookies.h"
#include "http/request_agent.h"
#include "http/request_headers.h"

namespace kavoro {

namespace net = kavoro::net;

namespace {

// The body as it comes, in one sequence that grows as few times as it can.
// The length the answer states is believed only as address space, filled as
// bytes come, and only so far: up to 64 MiB, or four times what the
// sequence holds room for, so a lying length costs no memory and a large
// body is moved once below 64 MiB and once more for each fourfold past it.
// Without a stated length the room doubles.
class BodyBuffer {
 public:
  void Append(std::string_view bytes) {
    const std::size_t needed = body_.size() + bytes.size();
    if (needed > body_.capacity()) {
      std::size_t room = std::max(needed, 2 * body_.capacity());
      if (stated_ >= 0 && static_cast<std::uint64_t>(stated_) >= needed) {
        room = std::max(needed, std::min(static_cast<std::size_t>(stated_), std::max(kBelieved, 4 * body_.capacity())));
      }
      body_.reserve(room);
    }
    body_.insert(body_.end(), bytes.begin(), bytes.end());
  }
  void SetStatedLength(std::int64_t length) { stated_ = length; }
  Bytes Take() { return std::move(body_); }

 private:
  static constexpr std::size_t kBelieved = std::size_t{64} << 20;
  Bytes body_;
  std::int64_t stated_ = -1;
};

}  // namespace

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
  if (auto checked = RoutineRequest(url, method, Bytes(), Text(), Text(), true); !checked) {
    why = net::Error{net::ErrorCode::BadRequest, std::move(checked.error()), {}};
    return Bytes();
  }

  // The agent is read from the caller's lines, before the defaults join them.
  const Text agent = RequestAgent(headers);
  CompleteHeaders(headers, url, cookieText);
  if (method != 0 && BytesLength(body) == 0) body = TextToBytes(postText);
  auto request = RoutineRequest(url, method, body, headers, agent, noRedirect == 0);
  BodyBuffer buffer;
  request->sink = [&buffer](std::string_view bytes) {
    buffer.Append(bytes);
    return true;
  };
  request->progress = [&buffer](const net::Progress& progress) { buffer.SetStatedLength(progress.expected); };
  net::Result result = (proxied ? *proxied : client).Send(*request);

  Bytes answer;
  if (result) {
    answer = buffer.Take();
    rawHeaderText = RoutineRawHeaders(*result);
  } else {
    if (result.error().code != net::ErrorCode::TooLarge) answer = buffer.Take();
    rawHeaderText = RoutineRawHeaders(result.error().partial);
    why = std::move(result.error());
  }

  ScanHeaders(rawHeaderText, newCookieText, locationText);
  if (cookies.Supplied()) MergeCookies(cookieText, newCookieText);
  if (CompareText(locationText, Text()) == 0) locationText = rawHeaderText;
  return answer;
}

}  // namespace kavoro

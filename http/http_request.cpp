#include "http/http_request.h"

#include <string>

#include "http/merge_cookies.h"
#include "http/request_agent.h"
#include "http/request_headers.h"

namespace kavoro {

namespace net = kavoro::net;

namespace {

// A body kept in pieces as it comes and joined once it is whole, each piece
// freed as soon as it is copied: a large body never stands in memory twice,
// and a length the server states is never believed before the bytes come.
class BodyPieces {
 public:
  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
        pieces_.emplace_back().reserve(kPiece);
      }
      Bytes& piece = pieces_.back();
      const std::size_t taken = std::min(bytes.size(), piece.capacity() - piece.size());
      piece.insert(piece.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
      bytes.remove_prefix(taken);
      total_ += taken;
    }
  }

  Bytes Join() {
    if (pieces_.size() == 1) return std::move(pieces_.front());
    Bytes body;
    body.reserve(total_);
    for (Bytes& piece : pieces_) {
      body.insert(body.end(), piece.begin(), piece.end());
      Bytes().swap(piece);
    }
    return body;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<Bytes> pieces_;
  std::size_t total_ = 0;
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
  if (!RoutineRequest(url, method, Bytes(), Text(), Text(), true)) {
    why = net::Error{net::ErrorCode::BadRequest, "no host or no usable port in " + url.Str(), {}};
    return Bytes();
  }

  // The agent is read from the caller's lines, before the defaults join them.
  const Text agent = RequestAgent(headers);
  CompleteHeaders(headers, url, cookieText);
  if (method != 0 && BytesLength(body) == 0) body = TextToBytes(postText);
  std::optional<net::Request> request = RoutineRequest(url, method, body, headers, agent, noRedirect == 0);
  BodyPieces pieces;
  request->sink = [&pieces](std::string_view bytes) {
    pieces.Append(bytes);
    return true;
  };
  net::Result result = (proxied ? *proxied : client).Send(*request);

  Bytes answer;
  if (result) {
    answer = pieces.Join();
    rawHeaderText = RoutineRawHeaders(*result);
  } else {
    if (result.error().code != net::ErrorCode::TooLarge) answer = pieces.Join();
    rawHeaderText = RoutineRawHeaders(result.error().partial);
    why = std::move(result.error());
  }

  ScanHeaders(rawHeaderText, newCookieText, locationText);
  if (cookies.Supplied()) MergeCookies(cookieText, newCookieText);
  if (CompareText(locationText, Text()) == 0) locationText = rawHeaderText;
  return answer;
}

}  // namespace kavoro

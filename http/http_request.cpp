#include "http/http_request.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "http/merge_cookies.h"
#include "http/request_headers.h"
#include "http/request_agent.h"
#include "http/url_decomposition.h"
#include "inet/inet.h"

namespace {

thread_local std::string lastError;
thread_local std::size_t answerCeiling = 0;

constexpr int kReadSize = 1024;
constexpr int kRawHeaderSize = 5000;
// The most a stated Content-Length makes the body reserve before any byte
// arrived.
constexpr std::size_t kFirstReservation = std::size_t{1} << 20;
// Once the first bytes filled that, a stated length is believed this far:
// address space that only the bytes that come fill in.
constexpr std::size_t kBelievedLength = std::size_t{64} << 20;
// The largest piece a body of no stated length grows by; joining the pieces
// at the end needs this much beyond the body itself.
constexpr std::size_t kLargestPiece = std::size_t{8} << 20;

bool IsSecure(const Text& url) { return CompareText(ToLowerCase(TextLeft(url, 5)), "https") == 0; }

std::uint32_t RequestFlags(const Text& url, bool cookiesSupplied, int noRedirect) {
  std::uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
  if (cookiesSupplied) flags |= INTERNET_FLAG_NO_COOKIES;
  if (noRedirect != 0) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  flags |= IsSecure(url) ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  return flags;
}

// The client names the call that failed before the reason; the caller
// wants the reason alone.
std::string Reason(std::string text) {
  std::size_t colon = text.find(": ");
  if (text.compare(0, 4, "Inet") == 0 && colon != std::string::npos) text.erase(0, colon + 2);
  return text;
}

struct BodyOutcome {
  bool readFailed = false;
  bool overCeiling = false;
};

// Pieces are joined into one sequence, each freed as soon as it is copied.
Bytes Join(std::vector<Bytes>& pieces, std::size_t total) {
  if (pieces.size() == 1) return std::move(pieces.front());
  Bytes body;
  InetReserveRoom(body, total);
  for (Bytes& piece : pieces) {
    body.insert(body.end(), piece.begin(), piece.end());
    Bytes().swap(piece);
  }
  return body;
}

// Where the body's next bytes go once its last piece is full. Memory follows
// the bytes that came, never only the length the server announced:
// - with a stated length, the body's room becomes that length, but at most
//   64 MiB, or four times the room, when that is more: a liar gets address
//   space that stays empty, and a body is moved at most once below 64 MiB
//   (moves, not the reads, are what a large body costs). The steps go by
//   the room, not by the bytes read, which stop a read short of a full room
//   and would cost a last move of the whole body;
// - without one, it grows in new pieces, each no larger than what arrived
//   before it, that are never moved while they fill.
Bytes& Grow(std::vector<Bytes>& pieces, std::size_t total, std::int64_t stated) {
  Bytes& piece = pieces.back();
  std::size_t size = piece.size();
  if (pieces.size() == 1 && stated > 0 && static_cast<std::uint64_t>(stated) >= total) {
    auto length = static_cast<std::size_t>(stated);
    std::size_t believed = std::max({kBelievedLength, 4 * piece.capacity(), total});
    InetReserveRoom(piece, std::min(length, believed) - size);
    return piece;
  }
  if (size < kFirstReservation) return piece;
  InetReserveRoom(pieces.emplace_back(), std::min(total, kLargestPiece));
  return pieces.back();
}

// The body until its end, until the exchange breaks off, or until it passes
// the ceiling.
Bytes ReadBody(InetHandle request, std::size_t ceiling, BodyOutcome& outcome) {
  const std::int64_t stated = InetContentLength(request);
  std::vector<Bytes> pieces(1);
  if (stated > 0) {
    InetReserveRoom(pieces.front(), static_cast<std::size_t>(std::min<std::int64_t>(stated, kFirstReservation)));
  }
  std::size_t total = 0;
  Bytes buffer = BlankBytes(kReadSize);
  for (;;) {
    std::size_t count = 0;
    outcome.readFailed = !InetReadFile(request, buffer.data(), kReadSize, &count);
    if (count == 0) return Join(pieces, total);
    total += count;
    if (ceiling != 0 && total > ceiling) {
      outcome.overCeiling = true;
      return Bytes();
    }
    Bytes* piece = &pieces.back();
    if (piece->size() + count > piece->capacity()) piece = &Grow(pieces, total, stated);
    AppendBytes(*piece, buffer.data(), count);
  }
}

// The header block as the client writes it into a buffer of blanks: when it
// writes nothing, the blanks are the text.
Text RawHeadersOf(InetHandle request) {
  std::string buffer = BlankText(kRawHeaderSize).Str();
  std::size_t length = buffer.size();
  InetQueryRawHeaders(request, buffer.data(), &length);
  return Text(buffer.c_str());
}

}  // namespace

Bytes HttpRequest(const Text& url, int method, const Text& postText, OptionalRef<Text> cookies,
                  OptionalRef<Text> newCookies, OptionalRef<Text> extraHeaders, OptionalRef<Text> location,
                  int noRedirect, OptionalRef<Bytes> postBytes, const std::optional<Text>& proxy,
                  OptionalRef<Text> rawHeaders) {
  Text cookiesScratch, newCookiesScratch, headersScratch, locationScratch, rawHeadersScratch;
  Bytes postBytesScratch;
  Text& cookieText = cookies.Or(cookiesScratch);
  Text& newCookieText = newCookies.Or(newCookiesScratch);
  Text& headers = extraHeaders.Or(headersScratch);
  Text& locationText = location.Or(locationScratch);
  Text& rawHeaderText = rawHeaders.Or(rawHeadersScratch);
  Bytes& body = postBytes.Or(postBytesScratch);
  lastError.clear();

  const Text verb = method == 1 ? "POST" : "GET";
  const Text agent = RequestAgent(headers);

  InetHandle root = proxy ? InetOpen(agent.CStr(), INTERNET_OPEN_TYPE_PROXY, ConcatText("http=", *proxy).CStr())
                          : InetOpen(agent.CStr(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr);
  if (!root) {
    lastError = Reason(InetLastError());
    return Bytes();
  }
  InetHandle connection = InetConnect(root, UrlHost(url).CStr(), UrlPort(url));
  if (!connection) {
    lastError = Reason(InetLastError());
    InetCloseHandle(root);
    return Bytes();
  }
  std::uint32_t flags = RequestFlags(url, cookies.Supplied(), noRedirect);
  InetHandle request = InetOpenRequest(connection, verb.CStr(), UrlPath(url).CStr(), "HTTP/1.1", flags);
  if (!request) {
    lastError = Reason(InetLastError());
    InetCloseHandle(connection);
    InetCloseHandle(root);
    return Bytes();
  }

  CompleteHeaders(headers, url, cookieText);
  bool sent = false;
  if (method == 0) {
    sent = InetSendRequest(request, headers.CStr(), TextLength(headers), "", 0);
  } else {
    if (BytesLength(body) == 0) body = TextToBytes(postText);
    sent = InetSendRequest(request, headers.CStr(), TextLength(headers), body.empty() ? nullptr : body.data(),
                           body.size());
  }
  if (!sent) lastError = Reason(InetHandleError(request));
  BodyOutcome outcome;
  Bytes answer = ReadBody(request, answerCeiling, outcome);
  if (outcome.overCeiling) {
    lastError = "answer larger than " + std::to_string(answerCeiling) + " bytes";
  } else if (sent && outcome.readFailed) {
    lastError = Reason(InetHandleError(request));
  }
  rawHeaderText = RawHeadersOf(request);
  InetCloseHandle(request);
  InetCloseHandle(connection);
  InetCloseHandle(root);

  ScanHeaders(rawHeaderText, newCookieText, locationText);
  if (cookies.Supplied()) MergeCookies(cookieText, newCookieText);
  if (CompareText(locationText, Text()) == 0) locationText = rawHeaderText;
  return answer;
}

bool HttpPreconnect(const Text& url) {
  lastError.clear();
  InetHandle root = InetOpen("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr);
  if (!root) {
    lastError = Reason(InetLastError());
    return false;
  }
  bool connected = InetPreconnect(root, UrlHost(url).CStr(), UrlPort(url), IsSecure(url));
  if (!connected) lastError = Reason(InetLastError());
  InetCloseHandle(root);
  return connected;
}

void HttpCloseIdleConnections() { InetCloseIdleConnections(); }

std::string HttpRequestLastError() { return lastError; }

AnswerCeiling::AnswerCeiling(std::size_t maxBytes) : previous_(answerCeiling) { answerCeiling = maxBytes; }

AnswerCeiling::~AnswerCeiling() { answerCeiling = previous_; }

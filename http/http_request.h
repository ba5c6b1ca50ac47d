#pragma once
// The one routine that talks to the network: a whole HTTP exchange, with the
// caller's cookies carried by hand.

#include <cstddef>
#include <optional>
#include <string>

#include "http/optional_ref.h"
#include "runtime/text/text.h"

// The agent when the caller's headers name none.
inline constexpr char DefaultUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; M8Q4K; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

// Requests url (GET, or POST when method is 1; a body goes whenever method is
// not 0: postBytes, or the bytes of postText when postBytes is empty) and
// returns the answer's body.
//
// extraHeaders gets the default Referer, Accept, Accept-Language and
// Content-Type lines where it lacks them, and a Cookie line with cookies when
// those are not empty; it is the header block sent. When cookies is
// supplied, even empty, the cookies that the answer sets are merged into it.
// newCookies receives those cookies, rawHeaders the answer's header block,
// location the value of its last line containing "Location:" (or, when
// location is still empty, the whole header block). noRedirect keeps the
// client from following redirects; proxy, when supplied, is "HOST:PORT" of a
// proxy for plain HTTP.
//
// Without a proxy supplied, the proxies of the environment apply (http_proxy,
// https_proxy, no_proxy); a supplied one serves every host. A redirect that
// leaves the site or changes the scheme or the port carries no Cookie and no
// Authorization line of extraHeaders.
//
// When the client cannot even be set up for the request the result is empty
// and no variable is touched. A failed exchange gives whatever arrived as its
// body, and a header block that never arrived reads as 5000 blanks; a body
// past the thread's AnswerCeiling gives an empty result. Why a request failed
// is told by HttpRequestLastError.
Bytes HttpRequest(const Text& url, int method = 0, const Text& postText = Text(),
                  OptionalRef<Text> cookies = {}, OptionalRef<Text> newCookies = {},
                  OptionalRef<Text> extraHeaders = {}, OptionalRef<Text> location = {}, int noRedirect = 0,
                  OptionalRef<Bytes> postBytes = {}, const std::optional<Text>& proxy = std::nullopt,
                  OptionalRef<Text> rawHeaders = {});

// Opens a connection to url's host and port ahead of a request, sending
// nothing, so that the next HttpRequest there finds it ready; it is closed
// if no request comes within the client's keep time. Reached directly only:
// when the environment names a proxy for the host, nothing is opened. False
// when no connection was opened; why is told by HttpRequestLastError.
bool HttpPreconnect(const Text& url);

// Closes the connections that earlier requests left open and those opened
// ahead, once the program is done with its servers (a server waiting on
// them need not wait for its own idle limit).
void HttpCloseIdleConnections();

// Why the calling thread's last HttpRequest failed (the connection refused, a
// time limit, a broken answer, a bad host, "answer larger than N bytes" ...);
// empty when that request succeeded.
std::string HttpRequestLastError();

// The ceiling the program puts on its own answers: a captcha or a page
// larger than this is an attack, not an answer.
inline constexpr std::size_t kProgramAnswerCeiling = std::size_t{16} << 20;

// While it lives, HttpRequest calls on the thread that made it end as failed
// when an answer's body grows past maxBytes (0: no ceiling, the default).
// Ceilings nest: the one made last applies, and its end brings back the one
// before. Each thread has its own.
class AnswerCeiling {
 public:
  explicit AnswerCeiling(std::size_t maxBytes);
  ~AnswerCeiling();
  AnswerCeiling(const AnswerCeiling&) = delete;
  AnswerCeiling& operator=(const AnswerCeiling&) = delete;

 private:
  std::size_t previous_;
};

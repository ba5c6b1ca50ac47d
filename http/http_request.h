#pragma once
// The request routine: a whole HTTP exchange with the caller's cookies
// carried by hand, as an adapter over the HTTP client.

#include <optional>
#include <string>

#include "http/optional_ref.h"
#include "http/routine_request.h"
#include "inet/http_client.h"
#include "runtime/text/text.h"

namespace kavoro {

// Requests url (GET, or POST when method is 1; a body goes whenever method is
// not 0: postBytes, or the bytes of postText when postBytes is empty) and
// returns the answer's body, over a client of its own made for the call.
//
// extraHeaders gets the default Referer, Accept, Accept-Language and
// Content-Type lines where it lacks them, and a Cookie line with cookies when
// those are not empty; it is the header block sent. When cookies is
// supplied, even empty, the cookies that the answer sets are merged into it.
// newCookies receives those cookies, rawHeaders the answer's header block,
// location the value of its last line containing "Location:" (or, when
// location is still empty, the whole header block). noRedirect keeps the
// client from following redirects; proxy, when supplied, is "HOST:PORT" of a
// proxy for plain HTTP, for every host. Without one, the proxies of the
// environment apply (http_proxy, https_proxy, no_proxy).
//
// A redirect to another host or port, or from https down to http, carries
// no Cookie and no Authorization line of extraHeaders (one from http up to
// https on the same host does).
//
// When the request cannot even be set up (no host, a bad port or proxy) the
// result is empty and no variable is touched. A failed exchange gives
// whatever arrived as its body, and a header block that never arrived reads
// as 5000 blanks; a body past the client's limit gives an empty result.
Bytes HttpRequest(const Text& url, int method = 0, const Text& postText = Text(),
                  OptionalRef<Text> cookies = {}, OptionalRef<Text> newCookies = {},
                  OptionalRef<Text> extraHeaders = {}, OptionalRef<Text> location = {}, int noRedirect = 0,
                  OptionalRef<Bytes> postBytes = {}, const std::optional<Text>& proxy = std::nullopt,
                  OptionalRef<Text> rawHeaders = {});

// The same over the caller's client, with its limits and its kept
// connections (a supplied proxy still gets a client of its own). failure,
// when given, receives why the exchange failed, or nothing when it did not.
Bytes HttpRequest(kavoro::net::HttpClient& client, std::optional<kavoro::net::Error>* failure, const Text& url,
                  int method = 0, const Text& postText = Text(), OptionalRef<Text> cookies = {},
                  OptionalRef<Text> newCookies = {}, OptionalRef<Text> extraHeaders = {},
                  OptionalRef<Text> location = {}, int noRedirect = 0, OptionalRef<Bytes> postBytes = {},
                  const std::optional<Text>& proxy = std::nullopt, OptionalRef<Text> rawHeaders = {});

}  // namespace kavoro

// What HttpRequest makes of the answer: the body, the raw headers, the
// cookies it sets and merges, the location; and what it leaves when the
// exchange fails or the server misbehaves.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "http/http_request.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/test_http_server.h"
#include "tests/http/test_client.h"

using namespace kavoro;

namespace {

using kavoro::net::ErrorCode;

// Copies the bytes one per char so that bodies compare and print as text.
std::string BodyText(const Bytes& body) { return std::string(body.begin(), body.end()); }

// One row per answer. cookies is nullopt when the call gets no jar at all. locationBefore is what
// location holds going in. newCookies and cookiesAfter are the two cookie outputs after the call.
struct ScanCase {
  const char* name;
  std::string answer;
  std::optional<std::string> cookies;  // supplied or not
  std::string locationBefore;
  std::string newCookies;
  std::string cookiesAfter;
  std::string location;  // "{raw}" stands for the whole header block
  std::string body;
};

TEST(HttpRequestAnswerTest, ScansTheHeadersForCookiesAndLocation) {
  // Set-Cookie items are cut at their first semicolon and joined in newCookies. Merging puts the
  // new items first, replaces same-named old ones and keeps the rest: sid=A1; lang=cn with sid=B2
  // and token=T9 becomes sid=B2; token=T9; lang=cn, and a=deleted drops a. Lowercase header names
  // are not recognised.
  const ScanCase cases[] = {
      {"two Set-Cookie lines", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; HttpOnly\r\n\r\n",
       std::nullopt, "", "a=1; b=2", "", "{raw}", ""},
      {"a Set-Cookie line without a semicolon gives an empty item",
       "HTTP/1.1 200 OK\r\nSet-Cookie: b=2; path=/\r\nSet-Cookie: a=1\r\n\r\n", std::nullopt, "", "b=2; ", "",
       "{raw}", ""},
      {"only an item without a semicolon", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n", std::nullopt, "", "", "",
       "{raw}", ""},
      {"merged into the cookies supplied",
       "HTTP/1.1 200 OK\r\nSet-Cookie: sid=B2; path=/\r\nSet-Cookie: token=T9;\r\nContent-Length: 2\r\n\r\nok",
       "sid=A1; lang=cn", "", "sid=B2;token=T9", "sid=B2; token=T9; lang=cn", "{raw}", "ok"},
      {"a deleted cookie leaves the jar", "HTTP/1.1 200 OK\r\nSet-Cookie: a=deleted; expires=x\r\n\r\n",
       "a=1; b=2", "", "a=deleted", "b=2", "{raw}", ""},
      {"cookies supplied empty, none set", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "", "", "", "",
       "{raw}", "ok"},
      {"Location", "HTTP/1.1 302 Found\r\nLocation: http://example.com/next\r\nContent-Length: 0\r\n\r\n",
       std::nullopt, "", "", "", "http://example.com/next", ""},
      {"Content-Location", "HTTP/1.1 200 OK\r\nContent-Location: /x\r\n\r\n", std::nullopt, "", "", "", "/x", ""},
      {"the last line wins", "HTTP/1.1 301 Moved\r\nLocation: /a\r\nContent-Location: /b\r\n\r\n", std::nullopt,
       "", "", "", "/b", ""},
      {"a location the caller gave stays", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", std::nullopt, "mine",
       "", "", "mine", "ok"},
      {"names are matched with case", "HTTP/1.1 200 OK\r\nset-cookie: a=1;\r\nlocation: /x\r\n\r\n", std::nullopt,
       "", "", "", "{raw}", ""},
      {"no body", "HTTP/1.1 204 No Content\r\nSet-Cookie: e=1;\r\n\r\n", std::nullopt, "", "e=1", "", "{raw}", ""},
  };
  auto client = TestClient();
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(c.answer));
    std::optional<kavoro::net::Error> failure;
    Text cookies = c.cookies.value_or("");
    // Starts as "stale" so each row proves the call overwrote it, with "" where no cookie was set.
    Text newCookies = "stale";
    Text location = c.locationBefore;
    Text rawHeaders;
    // With no jar supplied, the cookies argument is an empty temporary, so the local stays "" and
    // cookiesAfter is "" in those rows. The 1 after location stops at the first answer, as
    // RedirectsAreFollowedUnlessNoRedirect shows.
    Bytes body = c.cookies ? HttpRequest(*client, &failure, server.Url("/"), 0, Text(), cookies, newCookies, {},
                                         location, 1, {}, std::nullopt, rawHeaders)
                           : HttpRequest(*client, &failure, server.Url("/"), 0, Text(), {}, newCookies, {},
                                         location, 1, {}, std::nullopt, rawHeaders);
    // The header block runs through the first blank line: find gives the start of "\r\n\r\n" and
    // the + 4 keeps it, so for "HTTP/1.1 200 OK\r\n\r\n" raw is all 19 bytes.
    const std::string raw = c.answer.substr(0, c.answer.find("\r\n\r\n") + 4);
    EXPECT_EQ(BodyText(body), c.body);
    EXPECT_EQ(rawHeaders.Str(), raw);
    EXPECT_EQ(newCookies.Str(), c.newCookies);
    EXPECT_EQ(cookies.Str(), c.cookiesAfter);
    // When the answer has no Location or Content-Location line and location went in empty, the
    // call leaves the whole raw header block in it. A non-empty location going in is kept, and of
    // two such lines the later one wins.
    EXPECT_EQ(location.Str(), c.location == "{raw}" ? raw : c.location);
    EXPECT_FALSE(failure.has_value()) << failure->detail;
  }
}

// One jar passed as both cookies and newCookies, as the captcha fetch does. The request carries
// old=1, and the jar ends as the answer's cookies alone, with the repeated x=1 kept once.
TEST(HttpRequestAnswerTest, TheCaptchaFetchFillsTheJarItPassesTwice) {
  RawHttpServer server(
      RawHttpServer::Answer("HTTP/1.1 200 OK\r\nSet-Cookie: x=1; path=/\r\nSet-Cookie: y=2;\r\n"
                            "Set-Cookie: x=1; HttpOnly\r\nContent-Length: 3\r\n\r\nGIF"));
  Text cookieJar = "old=1";
  Bytes body = HttpRequest(server.Url("/downcode.php"), 0, Text(), cookieJar, cookieJar);
  EXPECT_EQ(BodyText(body), "GIF");
  EXPECT_EQ(cookieJar.Str(), "x=1; y=2");
  // The jar was read before the answer emptied it.
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].head.find("\r\nCookie: old=1\r\n"), std::string::npos);
}

// Answers /first with a 302 to /second that sets hop=1, and any other path with a 200 that sets
// final=1. The bodies first and second tell the caller which answer it got.
RawHttpServer::Reply TwoStepRedirect() {
  return [](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().find(" /first ") != std::string::npos) {
      connection.Send("HTTP/1.1 302 Found\r\nLocation: /second\r\nSet-Cookie: hop=1; path=/\r\n"
                      "Content-Length: 5\r\n\r\nfirst");
    } else {
      connection.Send("HTTP/1.1 200 OK\r\nSet-Cookie: final=1;\r\nContent-Length: 6\r\n\r\nsecond");
    }
  };
}

TEST(HttpRequestAnswerTest, RedirectsAreFollowedUnlessNoRedirect) {
  RawHttpServer server(TwoStepRedirect());
  Text cookies, newCookies, location, rawHeaders;
  // With 0 for the flag after location, the 302 is followed and every output describes the final
  // answer only. location equals rawHeaders because that answer has no Location line.
  Bytes body = HttpRequest(server.Url("/first"), 0, Text(), cookies, newCookies, {}, location, 0, {},
                           std::nullopt, rawHeaders);
  EXPECT_EQ(BodyText(body), "second");
  EXPECT_EQ(rawHeaders.Str(), "HTTP/1.1 200 OK\r\nSet-Cookie: final=1;\r\nContent-Length: 6\r\n\r\n");
  // Only the final answer's cookies reach the caller, whose jar was empty:
  // the client carries no cookie from one answer to the next request.
  EXPECT_EQ(newCookies.Str(), "final=1");
  EXPECT_EQ(cookies.Str(), "final=1");
  EXPECT_EQ(location, rawHeaders);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].RequestLine(), "GET /second HTTP/1.1");
  EXPECT_EQ(requests[1].head.find("Cookie:"), std::string::npos);

  // A second server, so that Requests() counts only the call with the flag set to 1. That call
  // returns the 302 itself, with its body, its Location and its cookie, and makes no second
  // request.
  RawHttpServer second(TwoStepRedirect());
  cookies = Text();
  location = Text();
  body = HttpRequest(second.Url("/first"), 0, Text(), cookies, newCookies, {}, location, 1);
  EXPECT_EQ(BodyText(body), "first");
  EXPECT_EQ(location.Str(), "/second");
  EXPECT_EQ(newCookies.Str(), "hop=1");
  EXPECT_EQ(second.Requests().size(), 1u);
}

// Every output variable, set to values that show whether the call wrote it.
struct Outputs {
  // Written without a space after the semicolon, so a call that rewrites the jar shows as "a=1;
  // b=2".
  Text cookies = "a=1;b=2";
  Text newCookies = "before";
  Text extraHeaders = "";
  Text location = "";
  Bytes postBytes;
  // "before" differs from both a real header block and the 5000 blanks an unread block leaves.
  Text rawHeaders = "before";
};

// Uses a fresh client for each call, a 1 with the form body "p=1", and redirects followed. Every
// output of out is passed, so a test can see which ones were written.
Bytes RequestWith(const std::string& url, Outputs& out, std::optional<kavoro::net::Error>& failure,
                  const std::optional<Text>& proxy = std::nullopt) {
  auto client = TestClient();
  return HttpRequest(*client, &failure, url, 1, "p=1", out.cookies, out.newCookies, out.extraHeaders, out.location,
                     0, out.postBytes, proxy, out.rawHeaders);
}

TEST(HttpRequestAnswerTest, AFailedExchangeStillWritesTheOutputs) {
  RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/x";
  Outputs out;
  std::optional<kavoro::net::Error> failure;
  Bytes body = RequestWith(url, out, failure);
  EXPECT_TRUE(body.empty());
  // Even with the connection refused, the request's headers have been built into extraHeaders: the
  // URL as Referer, fixed Accept and Accept-Language lines, the form Content-Type for the body,
  // and the jar as Cookie.
  EXPECT_EQ(out.extraHeaders.Str(), "Referer: " + url +
                                        "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n"
                                        "Content-Type: application/x-www-form-urlencoded\r\nCookie: a=1;b=2");
  EXPECT_EQ(out.postBytes, Bytes({'p', '=', '1'}));
  // With no header block read, rawHeaders and location both hold BlankText(5000) and newCookies is
  // emptied. The jar is still rewritten in its "; " form.
  EXPECT_EQ(out.rawHeaders, BlankText(5000));
  EXPECT_EQ(out.newCookies.Str(), "");
  EXPECT_EQ(out.cookies.Str(), "a=1; b=2");
  EXPECT_EQ(out.location, BlankText(5000));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, ErrorCode::Refused);
  // The search leaves off the first letter, so either connect or Connect in the detail matches.
  EXPECT_NE(failure->detail.find("onnect"), std::string::npos) << failure->detail;
}

TEST(HttpRequestAnswerTest, AClientThatCannotBeSetUpTouchesNothing) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<Text> proxy;
  };
  const Case cases[] = {
      {"a proxy that is no address", "http://127.0.0.1/x", Text("127.0.0.1:port")},
      {"no host", "http:///x", std::nullopt},
      {"an empty URL", "", std::nullopt},
      {"a port out of range", "http://127.0.0.1:70000/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs out;
    std::optional<kavoro::net::Error> failure;
    Bytes body = RequestWith(c.url, out, failure, c.proxy);
    // A default Outputs is the baseline. A request that cannot be set up, because of a bad proxy,
    // a URL without a host, an empty URL or port 70000 past 65535, must leave every field as it
    // was and report BadRequest.
    const Outputs untouched;
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(out.cookies, untouched.cookies);
    EXPECT_EQ(out.newCookies, untouched.newCookies);
    EXPECT_EQ(out.extraHeaders, untouched.extraHeaders);
    EXPECT_EQ(out.location, untouched.location);
    EXPECT_EQ(out.postBytes, untouched.postBytes);
    EXPECT_EQ(out.rawHeaders, untouched.rawHeaders);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, ErrorCode::BadRequest);
  }
}

TEST(HttpRequestAnswerTest, AHeaderBlockOver5000BytesIsNotRead) {
  // An X-Pad value of 5000 bytes alone puts the header block over 5000 bytes. The body is still
  // read, but no header is scanned: no cookie is taken from the Set-Cookie line, and location gets
  // the blanks, not /next.
  const std::string answer = "HTTP/1.1 302 Found\r\nX-Pad: " + std::string(5000, 'p') +
                             "\r\nSet-Cookie: a=1;\r\nLocation: /next\r\nContent-Length: 2\r\n\r\nok";
  RawHttpServer server(RawHttpServer::Answer(answer));
  Outputs out;
  Bytes body = HttpRequest(server.Url("/"), 0, Text(), out.cookies, out.newCookies, {}, out.location, 1, {},
                           std::nullopt, out.rawHeaders);
  EXPECT_EQ(BodyText(body), "ok");
  EXPECT_EQ(out.rawHeaders, BlankText(5000));
  EXPECT_EQ(out.newCookies.Str(), "");
  EXPECT_EQ(out.cookies.Str(), "a=1; b=2");
  EXPECT_EQ(out.location, BlankText(5000));
}

class HttpRequestHostileTest : public ::testing::Test {
 protected:
  // One client made with ShortLimits() serves each test of this fixture.
  std::unique_ptr<kavoro::net::HttpClient> client_ = TestClient(ShortLimits());
};

TEST_F(HttpRequestHostileTest, MisbehavingServersGiveADefinedResult) {
  std::string manyLines = "HTTP/1.1 200 OK\r\n";
  // Lines of 13 to 17 bytes each, over a megabyte of headers in all.
  for (int i = 0; i < 100000; ++i) manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
  manyLines += "Content-Length: 2\r\n\r\nok";
  // Sends the given bytes and then goes silent before closing, so the client has to end the
  // exchange itself.
  auto stallAfter = [](std::string bytes) -> RawHttpServer::Reply {
    return [bytes](const RecordedRequest&, RawConnection& connection) {
      connection.Send(bytes);
      connection.Stall();
      connection.Close();
    };
  };
  struct Case {
    const char* name;
    RawHttpServer::Reply reply;
    std::string body;
    std::string rawHeaders;  // empty: the 5000 blanks
  };
  const Case cases[] = {
      {"closed mid-body",
       RawHttpServer::Answer("HTTP/1.1 200 OK\r\nSet-Cookie: s=1;\r\nContent-Length: 50\r\n\r\nonly part"),
       "only part", "HTTP/1.1 200 OK\r\nSet-Cookie: s=1;\r\nContent-Length: 50\r\n\r\n"},
      {"100,000 header lines", RawHttpServer::Answer(manyLines), "", ""},
      {"nothing after the status line", stallAfter("HTTP/1.1 200 OK\r\n"), "", ""},
      {"silent mid-body", stallAfter("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"), "abc",
       "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"},
      {"garbage instead of HTTP", RawHttpServer::Answer("\x16\x03\x01 garbage\r\n\r\n<html>"), "", ""},
      {"a length far beyond what comes",
       RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nten bytes!"), "ten bytes!",
       "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n"},
      {"a length no byte sequence can hold",
       RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nsome"), "some",
       "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(c.reply);
    Text cookies, location, rawHeaders;
    // These calls pass nullptr for the failure and {} for newCookies, so only the body, rawHeaders
    // and location are checked.
    Bytes body = HttpRequest(*client_, nullptr, server.Url("/"), 0, Text(), cookies, {}, {}, location, 0, {},
                             std::nullopt, rawHeaders);
    // Where a complete header block arrived, it is returned and also lands in location. Where none
    // did, both hold BlankText(5000). The body is whatever came before the connection ended.
    const Text expected = c.rawHeaders.empty() ? BlankText(5000) : Text(c.rawHeaders);
    EXPECT_EQ(BodyText(body), c.body);
    EXPECT_EQ(rawHeaders, expected);
    EXPECT_EQ(location, expected);
  }
}

TEST_F(HttpRequestHostileTest, ABodyOf200MegabytesArrivesWhole) {
  constexpr std::size_t kSize = 200u * 1024 * 1024;
  // 251 is prime and does not divide the 64 KiB chunk size, so a chunk written at the wrong offset
  // shows as wrong bytes.
  auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>(i % 251); };
  TestHttpServer server([&](httplib::Server& http) {
    http.Get("/big", [&](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kSize, "application/octet-stream",
                                    [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // At most 64 KiB per call of the provider, however much
                                      // httplib asks for.
                                      std::string chunk(std::min<std::size_t>(length, 1 << 16), '\0');
                                      for (std::size_t i = 0; i < chunk.size(); ++i) {
                                        chunk[i] = static_cast<char>(byteAt(offset + i));
                                      }
                                      return sink.write(chunk.data(), chunk.size());
                                    });
    });
  });
  Bytes body = HttpRequest(*client_, nullptr, server.Url("/big"));
  ASSERT_EQ(body.size(), kSize);
  std::size_t wrong = 0;
  // Counting mismatches keeps a failure to one line, instead of an assertion for each of
  // 209,715,200 bytes.
  for (std::size_t i = 0; i < kSize; ++i) wrong += body[i] != byteAt(i);
  EXPECT_EQ(wrong, 0u);
}

// A body of n bytes that tells where each byte stood, so that pieces joined
// in the wrong order or cut short show.
std::string Pattern(std::size_t n) {
  std::string body(n, '\0');
  // The i * 7 sequence repeats every 256 bytes, and the i / 251 term shifts it once every 251
  // bytes, so a piece moved by a multiple of 256 no longer matches.
  for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return body;
}

TEST(HttpRequestCeilingTest, ABodyPastTheCeilingFailsTheRequest) {
  const std::string small = Pattern(1000);
  // 3u << 20 is 3,145,728 bytes, the Content-Length the first case states.
  const std::string large = Pattern(3u << 20);
  struct Case {
    const char* name;
    std::size_t ceiling;  // 0: none
    std::string head;
    std::string sent;
    std::string body;  // empty: the request fails
  };
  // The ceiling counts the bytes that arrive, not the stated length. 1000 bytes pass a ceiling of
  // 1000 even under a Content-Length of 5000, and fail one of 999. Three MiB fail 2u << 20, which
  // is 2,097,152. The chunked case sends 0x3e8, that is 1000, bytes. A ceiling of 0 means no
  // limit.
  const Case cases[] = {
      {"no ceiling, a stated length", 0, "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n", large, large},
      {"no ceiling, no length", 0, "HTTP/1.1 200 OK\r\n\r\n", large, large},
      {"no ceiling, a length far past the body", 0, "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n",
       large, large},
      {"exactly the ceiling", 1000, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", small, small},
      {"a length past it, a body within", 1000, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", small,
       small},
      {"one byte past it", 999, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", small, ""},
      {"past it without a length", 2u << 20, "HTTP/1.1 200 OK\r\n\r\n", large, ""},
      {"past it in chunks", 999, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
       "3e8\r\n" + small + "\r\n0\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawHttpServer::Answer(c.head + c.sent));
    kavoro::net::Limits limits;
    limits.maxBodyBytes = c.ceiling;
    auto client = TestClient(limits);
    std::optional<kavoro::net::Error> failure;
    Text rawHeaders;
    Bytes body =
        HttpRequest(*client, &failure, server.Url("/"), 0, Text(), {}, {}, {}, {}, 0, {}, std::nullopt, rawHeaders);
    // The header block is returned even when the body fails the ceiling.
    EXPECT_EQ(rawHeaders.Str(), c.head);
    // Uses EXPECT_TRUE on ==, so a failing row prints its size rather than megabytes of body.
    EXPECT_TRUE(BodyText(body) == c.body) << body.size() << " bytes";
    if (c.body.empty()) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->code, ErrorCode::TooLarge);
      EXPECT_EQ(failure->detail, "answer larger than " + std::to_string(c.ceiling) + " bytes");
    }
  }
}

TEST(HttpRequestCeilingTest, AnEndlessBodyStopsAtTheCeiling) {
  RawHttpServer endless([](const RecordedRequest&, RawConnection& connection) {
    if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n")) return;
    // The server sends 64 KiB chunks until a send fails, so only the client's ceiling of 16 << 20,
    // that is 16,777,216 bytes, ends the exchange, and the body is then empty.
    const std::string chunk(64 * 1024, 'p');
    while (connection.Send(chunk)) {
    }
    connection.Close();
  });
  kavoro::net::Limits limits;
  limits.maxBodyBytes = std::size_t{16} << 20;
  auto client = TestClient(limits);
  std::optional<kavoro::net::Error> failure;
  Text cookies = "sid=1";
  Bytes body = HttpRequest(*client, &failure, endless.Url("/downcode.php"), 0, Text(), cookies, cookies);
  EXPECT_TRUE(body.empty());
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->detail, "answer larger than 16777216 bytes");
}

TEST(HttpRequestCeilingTest, EachClientHasItsOwnCeiling) {
  RawHttpServer server(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789"));
  kavoro::net::Limits five;
  five.maxBodyBytes = 5;
  auto small = TestClient(five);
  auto unbounded = TestClient();
  // The ceiling belongs to the client. The 5-byte client returns nothing for a 10-byte body, also
  // from another thread, while a client made without limits returns all of it.
  auto fetched = [&](kavoro::net::HttpClient& client) { return BodyText(HttpRequest(client, nullptr, server.Url("/"))); };
  EXPECT_EQ(fetched(*small), "");
  EXPECT_EQ(fetched(*unbounded), "0123456789");
  std::string onAnotherThread;
  std::thread([&] { onAnotherThread = fetched(*small); }).join();
  EXPECT_EQ(onAnotherThread, "");
  // The routine's own client has none.
  EXPECT_EQ(BodyText(HttpRequest(server.Url("/"))), "0123456789");
}

TEST(HttpRequestCeilingTest, ACookieStaysBehindWhenARedirectLeavesTheHost) {
  // The reply is made before the server has a port, so the port reaches it through a shared atomic
  // that is set once the server is up.
  auto port = std::make_shared<std::atomic<int>>(0);
  RawHttpServer server([port](const RecordedRequest& request, RawConnection& connection) {
    // The redirect names localhost rather than 127.0.0.1. It leaves the host name the cookie was
    // sent to, though it reaches the same server.
    connection.Send(request.RequestLine() == "GET /first HTTP/1.1"
                        ? "HTTP/1.1 302 Found\r\nLocation: http://localhost:" + std::to_string(port->load()) +
                              "/second\r\nContent-Length: 0\r\n\r\n"
                        : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  *port = server.Port();
  Text cookies = "PHPSESSID=secret";
  Bytes body = HttpRequest(server.Url("/first"), 0, Text(), cookies);
  EXPECT_EQ(BodyText(body), "ok");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].head.find("\r\nCookie: PHPSESSID=secret\r\n"), std::string::npos);
  // The jar is not sent to the other host, while fixed headers such as Accept-Language still are.
  EXPECT_EQ(requests[1].head.find("Cookie"), std::string::npos) << requests[1].head;
  EXPECT_NE(requests[1].head.find("\r\nAccept-Language: zh-cn\r\n"), std::string::npos);
}

// The address in two round trips: a connection opened while the user reads
// the captcha carries the verification, and the download page follows on it.
TEST(HttpRequestConnectionTest, VerificationAndPageGoOverTheConnectionOpenedAhead) {
  RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
    // Tells the POST from the GET by the first four characters of the request line; only the
    // POST's answer sets v=1.
    connection.Send(request.RequestLine().compare(0, 4, "POST") == 0
                        ? "HTTP/1.1 200 OK\r\nSet-Cookie: v=1; path=/\r\nContent-Length: 2\r\n\r\nok"
                        : "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage");
  });
  auto client = TestClient();
  auto opened = client->Preconnect(*kavoro::net::ReadUrl(server.Url("/")));
  ASSERT_TRUE(opened.has_value()) << opened.error().detail;
  // Waits up to 500 rounds of 10 ms, five seconds in all, for the server to see the connection
  // Preconnect opened.
  for (int i = 0; i < 500 && server.Connections() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server.Connections(), 1u);

  Text jar;
  EXPECT_EQ(BodyText(HttpRequest(*client, nullptr, server.Url("/downcode.php"), 1, "action=yz&id=1&code=ab12", jar)),
            "ok");
  EXPECT_EQ(BodyText(HttpRequest(*client, nullptr, server.Url("/dd.php?file_key=1&p=0"), 0, Text(), jar)), "page");
  // Still one connection after both requests, so both went over the connection opened ahead.
  EXPECT_EQ(server.Connections(), 1u);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, "action=yz&id=1&code=ab12");
  // The cookie from the POST's answer, without its path attribute, is the last header line of the
  // GET.
  EXPECT_EQ(requests[1].HeaderLines().back(), "Cookie: v=1");
}

TEST(HttpRequestConnectionTest, PreconnectThatFailsSaysWhy) {
  RefusingPort refusing;
  auto client = TestClient();
  auto refused = client->Preconnect(*kavoro::net::ReadUrl("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().detail.find("cannot connect to 127.0.0.1"), std::string::npos) << refused.error().detail;
  // A URL whose host contains a space is refused as BadRequest, while the refused connection above
  // reports the host it could not reach.
  auto unreadable = client->Preconnect({false, "a b", 80, "/"});
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().code, ErrorCode::BadRequest);
}

}  // namespace

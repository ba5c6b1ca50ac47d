// What HttpRequest sends after an answer that tries to steer it: cookies
// whose bytes would start a header line of their own, and redirects that
// leave the origin of the first request with the caller's credentials.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "http/http_request.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_https_server.h"

using namespace kavoro;

namespace {

// Drives HttpRequest against local servers whose answers try to steer it, then checks what the
// following requests carry. A RawHttpServer records each request it reads, and LinesNamed picks a
// request's header lines by an exact, case-sensitive name prefix so the tests can compare them.
// The first test sends a Set-Cookie holding a bare CR between two good cookies and checks that
// later Cookie lines hold only the good ones. The second test redirects a call that carries a
// cookie jar and an Authorization line, then checks whether each target received them. The https
// target's headers are read under a mutex shared with its handler.
std::string BodyText(const Bytes& body) { return std::string(body.begin(), body.end()); }

// The match is on the name plus a colon at the start of the line. So "Cookie" matches neither
// "Cookies:" nor "cookie:", and a line shorter than the name simply fails the compare.
std::vector<std::string> LinesNamed(const RecordedRequest& request, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : request.HeaderLines()) {
    if (line.compare(0, name.size() + 1, name + ":") == 0) found.push_back(line);
  }
  return found;
}

TEST(HttpRequestOriginTest, ACookieHoldingABareCrIsNeverSentOn) {
  struct Case {
    const char* name;
    std::string setCookie;
  };
  // Each case puts the CR in a different place, always between the good cookies a and b. A jar of
  // exactly "a=1; b=2" therefore shows that only the bad cookie was dropped.
  const Case cases[] = {
      {"in the value", "inj=1\rX-Evil: 1; path=/"},
      {"in the name", "in\rX-Evil: 1=1; path=/"},
      {"at the end", "inj=1\r; path=/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server answers /set with three Set-Cookie lines and every other path with a plain ok.
    // That way requests 1 and 2 show only what the jar sends on.
    RawHttpServer server([&c](const RecordedRequest& request, RawConnection& connection) {
      if (request.RequestLine().starts_with("GET /set ")) {
        connection.Send("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: " + c.setCookie +
                        "\r\nSet-Cookie: b=2; path=/\r\nContent-Length: 2\r\n\r\nok");
      } else {
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      }
    });
    // The call updates jar in place, so one Text carries state across all three calls, going from
    // empty to "a=1; b=2".
    Text jar("");
    EXPECT_EQ(BodyText(HttpRequest(Text(server.Url("/set")), 0, Text(), jar)), "ok");
    EXPECT_EQ(jar.Str(), "a=1; b=2");
    // Two follow-up requests are made, so a bad cookie that came back only on a second send would
    // still show.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(BodyText(HttpRequest(Text(server.Url("/next")), 0, Text(), jar)), "ok");
    }
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Index 0 is the /set request itself, sent before any cookie was known, so only requests 1 and
    // 2 are checked.
    for (std::size_t i = 1; i < requests.size(); ++i) {
      EXPECT_EQ(LinesNamed(requests[i], "Cookie"), std::vector<std::string>{"Cookie: a=1; b=2"});
      EXPECT_TRUE(LinesNamed(requests[i], "X-Evil").empty());
      // No recorded line may keep a CR or LF, so no stray break passed through inside a header
      // value.
      for (const std::string& line : requests[i].HeaderLines()) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << testing::PrintToString(line);
      }
    }
  }
}

// This is the line the caller passes in its extra headers; the checks below compare only the text
// after the name.
constexpr char kAuthorization[] = "Authorization: Basic c2VjcmV0";

// Credentials go on to the same host and port, and up from http to https on
// the same host (TLS vouches for it); never to another port.
TEST(HttpRequestOriginTest, CredentialsFollowARedirectToTheSameHostAndPortOrUpToHttps) {
  // Guards the two vectors, which the https handler fills and the test body reads.
  std::mutex mutex;
  std::vector<std::string> tlsCookies;
  std::vector<std::string> tlsAuthorizations;
  // get_header_value returns an empty string when a header is absent, so a missing Cookie or
  // Authorization is recorded as "".
  TestHttpsServer secure([&](httplib::Server& http) {
    http.Get("/second", [&](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      tlsCookies.push_back(request.get_header_value("Cookie"));
      tlsAuthorizations.push_back(request.get_header_value("Authorization"));
      response.set_content("ok", "text/plain");
    });
  });
  kavoro::net::ClientSettings settings;
  // The client trusts the test server's own certificate, so the https case can complete its
  // handshake and reach /second.
  settings.trustedCertificates = secure.CertificateFile();
  auto client = kavoro::net::MakeHttpClient(settings);
  ASSERT_TRUE(client.has_value());
  RawHttpServer other(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  // Captured by reference and set per case before the call, so the single first server can
  // redirect to all three targets.
  std::string redirectTo;
  RawHttpServer first([&redirectTo](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("GET /first ")) {
      connection.Send("HTTP/1.1 302 Found\r\nLocation: " + redirectTo + "\r\nContent-Length: 0\r\n\r\n");
    } else {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    }
  });

  struct Case {
    const char* name;
    std::string to;
    const RawHttpServer* seenBy;  // null: the https server
    bool carried;
  };
  const Case cases[] = {
      {"the same origin", first.Url("/second"), &first, true},
      {"another port of the same host", other.Url("/second"), &other, false},
      {"https on the same host", secure.Url("/second"), nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    redirectTo = c.to;
    // Counting first's or other's requests before the call lets requests.back() below be the one
    // this case caused.
    const std::size_t before = c.seenBy ? c.seenBy->Requests().size() : 0;
    Text cookies("sid=secret");
    Text headers(kAuthorization);
    EXPECT_EQ(BodyText(HttpRequest(**client, nullptr, Text(first.Url("/first")), 0, Text(), cookies, {}, headers)),
              "ok");
    std::string cookie;
    std::string authorization;
    if (c.seenBy) {
      const std::vector<RecordedRequest> requests = c.seenBy->Requests();
      ASSERT_GT(requests.size(), before);
      const RecordedRequest& second = requests.back();
      EXPECT_EQ(second.RequestLine(), "GET /second HTTP/1.1");
      // substr(8) drops "Cookie: " and substr(15) drops "Authorization: ". All matching lines are
      // joined, so a duplicated header would show as a longer string.
      for (const std::string& line : LinesNamed(second, "Cookie")) cookie += line.substr(8);
      for (const std::string& line : LinesNamed(second, "Authorization")) authorization += line.substr(15);
    } else {
      std::lock_guard lock(mutex);
      // Only the third case redirects to the https server, so it must have seen exactly one
      // request.
      ASSERT_EQ(tlsCookies.size(), 1u);
      cookie = tlsCookies.back();
      authorization = tlsAuthorizations.back();
    }
    EXPECT_EQ(cookie, c.carried ? "sid=secret" : "");
    EXPECT_EQ(authorization, c.carried ? "Basic c2VjcmV0" : "");
  }
}

}  // namespace

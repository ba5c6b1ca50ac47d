// Which redirects carry the caller's Cookie and Authorization lines: those
// that stay on the first request's origin or go up to https on its host,
// never down to http or to another host or port (the rule itself:
// url_test.cpp). Every other line goes on as it was.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "inet/header_list.h"
#include "inet/url.h"
#include "tests/inet/fetch.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_https_server.h"

using namespace kavoro;
using namespace kavoro::net;

namespace {

TEST(SameOriginTest, OneOriginIsOneSchemeHostAndPort) {
  struct Case {
    const char* from;
    const char* to;
    bool carry;
  };
  // The traced rules: no port equals the default (localhost and localhost:80, https and :443);
  // letter case and a trailing dot in the host do not matter. Any other change of host, port or
  // scheme, including http to https, gives false.
  const Case cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/x", true},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:9090/x", false},
      {"http://127.0.0.1/", "http://localhost/", false},
      {"http://127.0.0.1/", "http://127.0.0.2/", false},
      {"http://localhost/", "http://localhost:80/", true},
      {"http://localhost/", "http://localhost:81/", false},
      {"http://intranet/", "http://intranet2/", false},
      {"http://[::1]:80/", "http://[::1]/", true},
      {"http://[::1]:80/", "http://[::1]:81/", false},
      {"http://[::1]/", "http://[::2]/", false},
      {"http://kavoro.com/", "http://www.kavoro.com/a", false},
      {"http://www.kavoro.com/", "http://kavoro.com/", false},
      {"http://a.kavoro.com/", "http://b.c.kavoro.com/", false},
      {"http://KAVORO.com/", "http://kavoro.COM./x", true},
      {"http://kavoro.com/", "http://kavoro.net/", false},
      {"http://kavoro.com/", "http://evilkavoro.com/", false},
      {"http://a.github.io/", "http://b.github.io/", false},
      {"http://a.kavoro.co.uk/", "http://b.kavoro.co.uk/", false},
      {"http://kavoro.co.uk/", "http://other.co.uk/", false},
      {"http://kavoro.com/", "http://com/", false},
      {"https://kavoro.com/", "http://kavoro.com/", false},
      {"https://kavoro.com/", "https://www.kavoro.com/", false},
      {"http://kavoro.com/", "https://kavoro.com/", false},
      {"https://kavoro.com/", "https://kavoro.com:443/x", true},
      {"http://kavoro.com:8080/", "http://kavoro.com:8080/x", true},
      {"http://kavoro.com/", "http://www.kavoro.com:8080/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(SameOrigin(Url(c.from), Url(c.to)), c.carry);
  }
}

TEST(SameSiteTest, OnlyCookieAndAuthorizationLinesAreLeftOut) {
  using Lines = std::vector<net::Header>;
  struct Case {
    const char* name;
    Lines lines;
    Lines kept;
  };
  // Only the names Cookie and Authorization are dropped, in any letter case; the other lines keep
  // their order. Set-Cookie, Proxy-Authorization and a value containing "Cookie:" stay, because
  // only whole names are compared.
  const Case cases[] = {
      {"none", {}, {}},
      {"a cookie alone", {{"Cookie", "a=1"}}, {}},
      {"between others", {{"X-A", "1"}, {"Cookie", "a=1"}, {"X-B", "2"}}, {{"X-A", "1"}, {"X-B", "2"}}},
      {"any letter case", {{"cookie", "a=1"}, {"AUTHORIZATION", "Basic eA=="}, {"X-B", "2"}}, {{"X-B", "2"}}},
      {"names that only look alike",
       {{"Set-Cookie", "a=1"}, {"Cookie2", "b"}, {"X-Cookie", "c"}, {"Proxy-Authorization", "d"},
        {"Referer", "Cookie: e"}},
       {{"Set-Cookie", "a=1"}, {"Cookie2", "b"}, {"X-Cookie", "c"}, {"Proxy-Authorization", "d"},
        {"Referer", "Cookie: e"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(net::WithoutCredentials(c.lines), c.kept);
  }
}

// The caller's lines. The authorization name is lower case, so the expected texts below show the
// name is sent as written.
const std::vector<net::Header> kCaller = {
    {"X-Before", "1"}, {"Cookie", "sid=secret"}, {"authorization", "Basic c2VjcmV0"}, {"X-After", "2"}};
// With credentials carried, the client's User-Agent line comes first, then all four caller lines
// in their order.
const std::string kWithCredentials =
    "User-Agent: TestAgent/1.0\r\nX-Before: 1\r\nCookie: sid=secret\r\nauthorization: Basic c2VjcmV0\r\n"
    "X-After: 2\r\n\r\n";
// The same text with the Cookie and authorization lines left out, and the two other caller lines
// still in order.
const std::string kWithout = "User-Agent: TestAgent/1.0\r\nX-Before: 1\r\nX-After: 2\r\n\r\n";

// What follows the request line and the Host line.
std::string AfterHost(const RecordedRequest& request) {
  // Adding 2 skips the CRLF in front of "Host: ", so the next CRLF found is the one ending the
  // Host line. For "GET / HTTP/1.1\r\nHost: a\r\nX: 1\r\n\r\n" the result is "X: 1\r\n\r\n". With
  // no Host line, the whole head is returned.
  std::size_t host = request.head.find("\r\nHost: ");
  return host == std::string::npos ? request.head : request.head.substr(request.head.find("\r\n", host + 2) + 2);
}

using Hops = std::vector<std::pair<std::string, std::string>>;

// A server that sends each request for a path of the chain (at the end of
// the request target) to the next one; the chain is filled in once the
// server's port is known.
RawHttpServer::Reply Chain(std::shared_ptr<const Hops> hops) {
  return [hops](const RecordedRequest& request, RawConnection& connection) {
    for (const auto& [from, to] : *hops) {
      if (request.RequestLine().find(from + " HTTP/1.1") != std::string::npos) {
        connection.Send("HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n");
        return;
      }
    }
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  };
}

TEST(InetRedirectTest, CredentialsStayWithTheOrigin) {
  struct Case {
    const char* name;
    bool throughProxy;  // names resolve nowhere; the proxy sees them all
    const char* host;
    Hops hops;  // "{port}": the server's
    std::vector<bool> carried;                              // per request
  };
  // "another site and back" carries nothing on the return to kavoro.com. Once the chain has left
  // the origin, the credentials do not come back, hence {true, false, false}.
  const Case cases[] = {
      {"the same host", false, "127.0.0.1", {{"/first", "/second"}}, {true, true}},
      {"the same origin written whole", false, "127.0.0.1",
       {{"/first", "http://127.0.0.1:{port}/second"}}, {true, true}},
      {"another host", false, "127.0.0.1", {{"/first", "http://localhost:{port}/second"}}, {true, false}},
      {"another host of the site", true, "kavoro.com", {{"/first", "http://www.kavoro.com/second"}},
       {true, false}},
      {"another site", true, "kavoro.com", {{"/first", "http://kavoro.net/second"}}, {true, false}},
      {"another site and back", true, "kavoro.com",
       {{"/first", "http://kavoro.net/away"}, {"/away", "http://kavoro.com/second"}}, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto hops = std::make_shared<Hops>();
    RawHttpServer server(Chain(hops));
    // Taken by value, so replacing "{port}" edits a copy and the const case stays unchanged.
    for (auto [from, to] : c.hops) {
      std::size_t at = to.find("{port}");
      if (at != std::string::npos) to.replace(at, 6, std::to_string(server.Port()));
      hops->emplace_back(from, to);
    }
    net::ClientSettings settings = TestSettings();
    if (c.throughProxy) {
      // The same server also acts as the proxy, so every hop, whatever its host name, arrives at
      // it.
      settings.proxy = {net::ProxyRule::Kind::Given, "http=127.0.0.1:" + std::to_string(server.Port())};
    }
    // Through the proxy the origin has no port and so uses 80; sent directly, it uses the server's
    // port.
    const std::string origin = c.throughProxy ? std::string("http://") + c.host
                                              : std::string("http://") + c.host + ":" + std::to_string(server.Port());
    net::Result result = Fetch(Get(origin + "/first", kCaller), settings);
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
    auto requests = server.Requests();
    // One recorded request per hop, plus the final one that is answered with "ok".
    ASSERT_EQ(requests.size(), c.carried.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      SCOPED_TRACE(requests[i].RequestLine());
      EXPECT_EQ(AfterHost(requests[i]), c.carried[i] ? kWithCredentials : kWithout);
    }
  }
}

TEST(InetRedirectTest, CredentialsNeverGoFromHttpsToHttp) {
  RawHttpServer plain(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain"));
  std::vector<std::string> cookiesOverTls;
  std::mutex mutex;
  // Guarded by a mutex because the handlers may run on the HTTPS server's own threads while the
  // test reads the vector afterwards.
  auto record = [&](const httplib::Request& request) {
    std::lock_guard lock(mutex);
    cookiesOverTls.push_back(request.get_header_value("Cookie"));
  };
  TestHttpsServer secure([&](httplib::Server& http) {
    http.Get("/to-plain", [&](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_redirect(plain.Url("/second"));
    });
    http.Get("/to-secure", [&](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_redirect("/second");
    });
    http.Get("/second", [&](const httplib::Request& request, httplib::Response& response) {
      record(request);
      response.set_content("secure", "text/plain");
    });
  });
  net::ClientSettings settings = TestSettings();
  // Makes the client trust the test server's own certificate, so TLS succeeds.
  settings.trustedCertificates = secure.CertificateFile();
  // One client serves both sends.
  auto client = TestClient(settings);

  net::Result result = client->Send(Get(secure.Url("/to-secure"), kCaller));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "secure");

  result = client->Send(Get(secure.Url("/to-plain"), kCaller));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "plain");
  EXPECT_EQ(result->finalUrl, plain.Url("/second"));

  // The three TLS requests, /to-secure, /second and /to-plain, each carried the cookie.
  EXPECT_EQ(cookiesOverTls, (std::vector<std::string>{"sid=secret", "sid=secret", "sid=secret"}));
  auto requests = plain.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The single plain-http request after the downgrade arrived without the Cookie and authorization
  // lines.
  EXPECT_EQ(AfterHost(requests[0]), kWithout);
}

}  // namespace

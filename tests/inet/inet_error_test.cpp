// Every way a request can fail that a test server can bring about: the code
// that decides, and the text that explains.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/inet/fetch.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/test_https_server.h"
#include "tests/support/unanswering_port.h"
#include "tests/support/without_network.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using net::ErrorCode;

// A complete answer with a two-byte body, "ok".
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// A 500 ms connect limit and a 300 ms idle limit. The expected details quote both numbers, and
// they keep each timeout case short.
net::ClientSettings ShortLimits() {
  net::ClientSettings settings = TestSettings();
  settings.limits.connect = 500ms;
  settings.limits.idle = 300ms;
  return settings;
}

// A server that answers whatever arrives first, a TLS greeting too, with a
// plain HTTP answer.
class PlainAnswerer {
 public:
  // The thread waits up to 5000 ms for one connection and gives up if none comes. Otherwise it
  // reads once and answers kOk whatever it read, so a TLS greeting gets plain HTTP back.
  PlainAnswerer() {
    listener_ = BindLoopbackSocket(port_, 4);
    thread_ = std::thread([this] {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 5000) != 1) return;
      int fd = accept(listener_, nullptr, nullptr);
      char buffer[4096];
      // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test.
      if (recv(fd, buffer, sizeof buffer, 0) > 0) send(fd, kOk.data(), kOk.size(), MSG_NOSIGNAL);
      close(fd);
    });
  }
  // The join comes first, so the listener stays open while the thread may still poll or accept on
  // it.
  ~PlainAnswerer() {
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

struct CodeCase {
  const char* name;
  std::function<net::Result()> run;
  ErrorCode code;
  std::string detail;  // "{port}": the port the case used; empty: any text
};

TEST(InetErrorTest, EachFailureHasItsCode) {
  // Set by the proxy case and read after its run to fill "{port}"; the lambdas capture it by
  // reference.
  int port = 0;
  // Eleven bytes, one more than the ten-byte limit set below.
  const std::string many(11, 'x');
  const CodeCase cases[] = {
      {"refused",
       [&] {
         RefusingPort refusing;
         return Fetch(Get("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"), ShortLimits());
       },
       ErrorCode::Refused, "connection refused by 127.0.0.1"},
      {"refused by the proxy",
       [&] {
         RefusingPort refusing;
         port = refusing.Port();
         net::ClientSettings settings = ShortLimits();
         settings.proxy = {net::ProxyRule::Kind::Given, "http=127.0.0.1:" + std::to_string(port)};
         return Fetch(Get("http://kavoro.test/"), settings);
       },
       ErrorCode::Refused, "connection refused by the proxy http://127.0.0.1:{port}"},
      {"a host name that does not resolve", [&] { return Fetch(Get("http://no-such-host.invalid/"), ShortLimits()); },
       ErrorCode::NameNotFound, "host name not found: no-such-host.invalid"},
      {"a proxy name that does not resolve",
       [&] {
         net::ClientSettings settings = ShortLimits();
         settings.proxy = {net::ProxyRule::Kind::Given, "http=no-such-proxy.invalid:3128"};
         return Fetch(Get("http://kavoro.test/"), settings);
       },
       ErrorCode::NameNotFound, "proxy host name not found: http://no-such-proxy.invalid:3128"},
      {"no connection within the connect limit",
       [&] {
         UnansweringPort unanswering;
         return Fetch(Get("http://127.0.0.1:" + std::to_string(unanswering.Port()) + "/"), ShortLimits());
       },
       ErrorCode::ConnectTimeout, "no connection to 127.0.0.1 within 500 ms"},
      {"nothing received within the idle limit",
       [&] {
         // The server takes the request and never answers, so only the idle limit can end the
         // wait.
         RawHttpServer silent([](const RecordedRequest&, RawConnection& connection) { connection.Stall(); });
         return Fetch(Get(silent.Url("/")), ShortLimits());
       },
       ErrorCode::IdleTimeout, "nothing received for 300 ms"},
      {"a connection reset mid-body",
       [&] {
         RawHttpServer resetting([](const RecordedRequest&, RawConnection& connection) {
           // The answer promises 100 bytes but sends 4, then resets the connection after 50 ms.
           connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart");
           std::this_thread::sleep_for(50ms);
           connection.Reset();
         });
         return Fetch(Get(resetting.Url("/")), ShortLimits());
       },
       ErrorCode::Reset, "connection reset by 127.0.0.1"},
      {"garbage for an answer",
       [&] {
         RawHttpServer garbage(RawHttpServer::Answer("garbage\r\n\r\n"));
         return Fetch(Get(garbage.Url("/")), ShortLimits());
       },
       ErrorCode::BadAnswer, ""},
      {"https to a plain server",
       [&] {
         PlainAnswerer plain;
         return Fetch(Get("https://127.0.0.1:" + std::to_string(plain.Port()) + "/"), ShortLimits());
       },
       ErrorCode::Tls, ""},
      {"a certificate no authority vouches for",
       [&] {
         TestHttpsServer secure([](httplib::Server& http) {
           http.Get("/", [](const httplib::Request&, httplib::Response& response) {
             response.set_content("secret", "text/plain");
           });
         });
         return Fetch(Get(secure.Url("/")), ShortLimits());
       },
       ErrorCode::Tls, ""},
      {"a body past the limit",
       [&] {
         RawHttpServer server(RawHttpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n" + many));
         net::Request request = Get(server.Url("/"));
         // The request's own limits override the client's: at most 10 body bytes, against an
         // 11-byte body.
         request.limits = ShortLimits().limits;
         request.limits->maxBodyBytes = 10;
         return Fetch(request, ShortLimits());
       },
       ErrorCode::TooLarge, "answer larger than 10 bytes"},
      {"a sink that refuses the body",
       [&] {
         RawHttpServer server(RawHttpServer::Answer(kOk));
         net::Request request = Get(server.Url("/"));
         // A sink that returns false rejects the bytes, which must end the request as WriteFailed.
         request.sink = [](std::string_view) { return false; };
         return Fetch(request, ShortLimits());
       },
       ErrorCode::WriteFailed, "the body's bytes could not be kept"},
      {"a token cancelled before the request",
       [&] {
         RawHttpServer server(RawHttpServer::Answer(kOk));
         net::CancelToken token;
         token.Cancel();
         net::Request request = Get(server.Url("/"));
         request.cancel = &token;
         net::Result result = Fetch(request, ShortLimits());
         // No connection was ever made: a token cancelled beforehand stops the request before
         // connecting.
         EXPECT_EQ(server.Connections(), 0u);
         return result;
       },
       ErrorCode::Cancelled, "cancelled"},
      {"parts that no URL reader gives",
       [&] {
         net::Request request;
         // Parts built by hand, not by ReadUrl, so the client's own host check must reject them.
         request.url = {false, "file:", 80, "//etc/passwd"};
         return Fetch(request, ShortLimits());
       },
       ErrorCode::BadRequest, "bad host name \"file:\""},
      {"a header with a CR",
       [&] {
         RawHttpServer server(RawHttpServer::Answer(kOk));
         net::Result result = Fetch(Get(server.Url("/"), {{"X-A", "1\rX-B: 2"}}), ShortLimits());
         // The header check rejects the request before any connection is opened.
         EXPECT_EQ(server.Connections(), 0u);
         return result;
       },
       ErrorCode::BadRequest, "a header line that would not stay one line: X-A"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    net::Result result = c.run();
    // Generous: every case must end, none may wait out a default limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The message shows the status in case a request that should have failed succeeded.
    ASSERT_FALSE(result) << "status " << result->status;
    EXPECT_EQ(result.error().code, c.code) << result.error().detail;
    std::string detail = c.detail;
    // "{port}" is six characters long; it is replaced by the port the case recorded.
    if (std::size_t at = detail.find("{port}"); at != std::string::npos) {
      detail.replace(at, 6, std::to_string(port));
    }
    // An empty expected detail accepts any text, so long as some is given.
    if (detail.empty()) {
      EXPECT_FALSE(result.error().detail.empty());
    } else {
      EXPECT_EQ(result.error().detail, detail);
    }
  }
}

// Where the system has no network (no interface up, no route), a request
// and a connection opened ahead say so, apart from a host that refuses or
// cannot be reached.
TEST(InetErrorTest, NoNetworkIsToldWhereTheSystemHasNone) {
  std::string why;
  // The work runs where the system has no network. An empty result means such a place could not be
  // set up, and why says the reason.
  const auto told = RunWithoutNetwork(
      [] {
        auto client = TestClient(ShortLimits());
        const net::Result result = client->Send(Get("http://127.0.0.1:8080/"));
        // Preconnect is asked for the same URL, so it must report the same no-network code as
        // Send.
        const auto opened = client->Preconnect(Url("http://127.0.0.1:8080/"));
        return Outcome(result) + "\n" +
               (opened ? std::string("opened") : std::string(net::CodeName(opened.error().code)));
      },
      why);
  // Skipped, not failed, where no network namespace can be made.
  if (!told) GTEST_SKIP() << "no network namespace can be made here: " << why;
  EXPECT_EQ(*told, "no-network: no network to reach 127.0.0.1: Network is unreachable\nno-network");
}

}  // namespace

// Connections kept between requests: reuse for the same peer, a fresh one
// when the server closed the kept one, none left half-read, and connections
// opened ahead of a request.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "inet/inet.h"
#include "tests/inet/fetch.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/unanswering_port.h"

namespace {

using namespace std::chrono_literals;

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Answers every request and keeps the connection open.
void KeepAlive(const RecordedRequest&, RawConnection& connection) { connection.Send(kOk); }

FetchRequest To(const RawHttpServer& server, std::string verb = "GET", std::string body = "") {
  FetchRequest request;
  request.port = server.Port();
  request.verb = std::move(verb);
  request.objectName = "/downcode.php";
  request.headers = "Accept: */*";
  request.body = std::move(body);
  return request;
}

// Waits until the server has accepted n connections; accepting runs on the
// server's own thread.
// A connection to 127.0.0.1:port opened ahead of the requests, through a
// root handle of its own, as a program would open it.
bool OpenAhead(int port) {
  InetHandle root = InetOpen("TestAgent/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  const bool opened = InetPreconnect(root, "127.0.0.1", port, false);
  InetCloseHandle(root);
  return opened;
}

bool WaitForConnections(const RawHttpServer& server, std::size_t n) {
  for (int i = 0; i < 500 && server.Connections() < n; ++i) std::this_thread::sleep_for(10ms);
  return server.Connections() >= n;
}

class InetReuseTest : public ::testing::Test {
 protected:
  void TearDown() override { InetSetTimeouts(saved_); }

  void SetKeep(std::chrono::milliseconds keep) {
    InetTimeouts timeouts = saved_;
    timeouts.keep = keep;
    InetSetTimeouts(timeouts);
  }

 private:
  InetTimeouts saved_ = InetGetTimeouts();
};

TEST_F(InetReuseTest, RequestsToOneServerShareOneConnection) {
  RawHttpServer server(KeepAlive);
  const FetchRequest requests[] = {To(server), To(server, "POST", "action=yz&id=1&code=ab12"), To(server)};
  for (const FetchRequest& request : requests) {
    FetchResult result = Fetch(request);
    EXPECT_TRUE(result.sent) << result.error;
    EXPECT_EQ(result.body, "ok");
  }
  EXPECT_EQ(server.Connections(), 1u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].RequestLine(), "POST /downcode.php HTTP/1.1");
  EXPECT_EQ(recorded[1].body, "action=yz&id=1&code=ab12");
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(recorded[i].onConnection, i + 1);
}

TEST_F(InetReuseTest, EachServerKeepsItsOwnConnection) {
  RawHttpServer first(KeepAlive);
  RawHttpServer second(KeepAlive);
  for (const RawHttpServer* server : {&first, &second, &first, &second}) {
    EXPECT_EQ(Fetch(To(*server)).body, "ok");
  }
  EXPECT_EQ(first.Connections(), 1u);
  EXPECT_EQ(second.Connections(), 1u);
}

TEST_F(InetReuseTest, AnswerLeftUnreadClosesItsConnection) {
  // Larger than what the client holds before it stops reading the socket.
  const std::string body(4 << 20, 'x');
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    connection.Send(request.onConnection == 1 && request.connection == 1
                        ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body
                        : kOk);
  });
  InetHandle root = InetOpen("TestAgent/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  InetHandle connection = InetConnect(root, "127.0.0.1", server.Port());
  InetHandle request = InetOpenRequest(connection, "GET", "/big", nullptr, 0);
  ASSERT_TRUE(InetSendRequest(request, nullptr, 0, nullptr, 0));
  char buffer[1024];
  std::size_t count = 0;
  ASSERT_TRUE(InetReadFile(request, buffer, sizeof buffer, &count));
  EXPECT_EQ(count, sizeof buffer);
  InetCloseHandle(request);
  InetCloseHandle(connection);
  InetCloseHandle(root);

  EXPECT_TRUE(server.WaitForClosedByClient(1, 5s));
  FetchResult next = Fetch(To(server));
  EXPECT_EQ(next.body, "ok") << next.error;
  EXPECT_EQ(server.Connections(), 2u);
}

// A server ends an idle connection either well before the next request
// (the client sees the close before it sends) or just as the request
// arrives, unread and unanswered (the client sees it only after sending).
// Either way the request goes again, once, on a fresh connection.
TEST_F(InetReuseTest, RequestOnAConnectionTheServerClosedGoesOnAFreshOne) {
  struct Case {
    const char* name;
    bool closeAfterAnswer;
    const char* verb;
    const char* body;
  };
  const Case cases[] = {
      {"closed after the answer, GET", true, "GET", ""},
      {"closed after the answer, POST", true, "POST", "action=yz&id=1&code=ab12"},
      {"closed as the request arrives, GET", false, "GET", ""},
      {"closed as the request arrives, POST", false, "POST", "action=yz&id=1&code=ab12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
      if (request.onConnection > 1) {
        connection.Close();
        return;
      }
      connection.Send(kOk);
      if (c.closeAfterAnswer) connection.Close();
    });
    ASSERT_EQ(Fetch(To(server)).body, "ok");

    FetchResult second = Fetch(To(server, c.verb, c.body));
    EXPECT_TRUE(second.sent) << second.error;
    EXPECT_EQ(second.body, "ok");
    EXPECT_EQ(server.Connections(), 2u);
    auto recorded = server.Requests();
    // Dropped as it arrived, the request was read once on the kept connection.
    ASSERT_EQ(recorded.size(), c.closeAfterAnswer ? 2u : 3u);
    const RecordedRequest& last = recorded.back();
    EXPECT_EQ(last.connection, 2u);
    EXPECT_EQ(last.onConnection, 1u);
    EXPECT_EQ(last.RequestLine(), std::string(c.verb) + " /downcode.php HTTP/1.1");
    EXPECT_EQ(last.body, c.body);
    // The fresh connection carried the request once.
    std::size_t onFresh = 0;
    for (const RecordedRequest& request : recorded) onFresh += request.connection == 2;
    EXPECT_EQ(onFresh, 1u);
  }
}

TEST_F(InetReuseTest, RequestUsesTheConnectionOpenedAhead) {
  RawHttpServer server(KeepAlive);
  ASSERT_TRUE(OpenAhead(server.Port())) << InetLastError();
  ASSERT_TRUE(WaitForConnections(server, 1));
  EXPECT_TRUE(server.Requests().empty());

  FetchResult result = Fetch(To(server, "POST", "a=1"));
  EXPECT_TRUE(result.sent) << result.error;
  EXPECT_EQ(result.body, "ok");
  EXPECT_EQ(server.Connections(), 1u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].connection, 1u);
  EXPECT_EQ(recorded[0].body, "a=1");
}

// The server ends the connection opened ahead just as the request arrives,
// unread and unanswered: the request goes again, once, on a fresh one.
TEST_F(InetReuseTest, RequestIntoAConnectionOpenedAheadThatDiesGoesOnAFreshOne) {
  RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
    if (request.connection == 1) {
      connection.Close();
      return;
    }
    connection.Send(kOk);
  });
  ASSERT_TRUE(OpenAhead(server.Port())) << InetLastError();
  ASSERT_TRUE(WaitForConnections(server, 1));

  FetchResult result = Fetch(To(server, "POST", "a=1"));
  EXPECT_TRUE(result.sent) << result.error;
  EXPECT_EQ(result.body, "ok");
  EXPECT_EQ(server.Connections(), 2u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].connection, 1u);
  EXPECT_EQ(recorded[1].connection, 2u);
  EXPECT_EQ(recorded[1].head, recorded[0].head);
  EXPECT_EQ(recorded[1].body, "a=1");
}

// A server that ends the connection opened ahead before the request comes:
// the request must not be sent into it.
TEST_F(InetReuseTest, ConnectionOpenedAheadThatTheServerClosedIsNotUsed) {
  int port = 0;
  const int listener = BindLoopbackSocket(port, 4);
  ASSERT_GE(listener, 0);

  ASSERT_TRUE(OpenAhead(port)) << InetLastError();
  close(accept(listener, nullptr, nullptr));

  std::string received;
  std::thread server([&] {
    // Bounded, so that a client that never connects again fails the test
    // instead of hanging it.
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 5000) != 1) return;
    int fd = accept(listener, nullptr, nullptr);
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buffer[4096];
    while (received.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    send(fd, kOk.data(), kOk.size(), MSG_NOSIGNAL);
    close(fd);
  });
  FetchRequest request;
  request.port = port;
  FetchResult result = Fetch(request);
  server.join();
  close(listener);
  EXPECT_TRUE(result.sent) << result.error;
  EXPECT_EQ(result.body, "ok");
  EXPECT_EQ(received.substr(0, 14), "GET / HTTP/1.1");
}

TEST_F(InetReuseTest, ConnectionOpenedAheadAndUnusedIsClosedAfterTheKeepTime) {
  SetKeep(200ms);
  RawHttpServer server(KeepAlive);
  ASSERT_TRUE(OpenAhead(server.Port())) << InetLastError();
  EXPECT_TRUE(server.WaitForClosedByClient(1, 10s));
  EXPECT_TRUE(server.Requests().empty());

  EXPECT_EQ(Fetch(To(server)).body, "ok");
  EXPECT_EQ(server.Connections(), 2u);
}

TEST_F(InetReuseTest, KeptConnectionIsClosedAfterTheKeepTime) {
  SetKeep(200ms);
  RawHttpServer server(KeepAlive);
  EXPECT_EQ(Fetch(To(server)).body, "ok");
  EXPECT_TRUE(server.WaitForClosedByClient(1, 10s));
}

TEST_F(InetReuseTest, IdleConnectionsCanBeClosedAtOnce) {
  RawHttpServer server(KeepAlive);
  EXPECT_EQ(Fetch(To(server)).body, "ok");
  ASSERT_TRUE(OpenAhead(server.Port())) << InetLastError();
  ASSERT_TRUE(WaitForConnections(server, 2));
  InetCloseIdleConnections();
  EXPECT_TRUE(server.WaitForClosedByClient(2, 5s));
}

TEST_F(InetReuseTest, PreconnectFailsWithAReason) {
  RefusingPort refusing;
  struct Case {
    const char* name;
    int accessType;
    const char* proxyList;
    std::string host;
    int port;
    const char* reason;
  };
  const Case cases[] = {
      {"refused", INTERNET_OPEN_TYPE_DIRECT, nullptr, "127.0.0.1", refusing.Port(), "cannot connect to 127.0.0.1"},
      {"bad host", INTERNET_OPEN_TYPE_DIRECT, nullptr, "a b", 80, "bad host or port"},
      {"bad port", INTERNET_OPEN_TYPE_DIRECT, nullptr, "127.0.0.1", 70000, "bad host or port"},
      {"through a proxy", INTERNET_OPEN_TYPE_PROXY, "http=127.0.0.1:3128", "127.0.0.1", 80, "through a proxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InetHandle root = InetOpen("TestAgent/1.0", c.accessType, c.proxyList);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(InetPreconnect(root, c.host.c_str(), c.port, false));
    EXPECT_NE(InetLastError().find(c.reason), std::string::npos) << InetLastError();
    InetCloseHandle(root);
  }
  EXPECT_FALSE(InetPreconnect(nullptr, "127.0.0.1", 80, false));
}

// A host that answers no connection attempt: the preconnect gives up long
// before the connect limit of requests, which the caller's next request
// would otherwise wait out behind it.
TEST(InetPreconnectTest, ASilentHostIsGivenUpLongBeforeTheConnectLimit) {
  UnansweringPort unanswering;
  ASSERT_EQ(InetGetTimeouts().connect, std::chrono::seconds(60));

  InetHandle root = InetOpen("TestAgent/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr);
  ASSERT_NE(root, nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(InetPreconnect(root, "127.0.0.1", unanswering.Port(), false));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_NE(InetLastError().find("cannot connect to 127.0.0.1"), std::string::npos) << InetLastError();
  InetCloseHandle(root);
}

}  // namespace

// Connections a client keeps between requests: reuse for the same peer, a
// fresh one when the server closed the kept one, none left half-read, a
// POST never into a kept connection and never sent twice, and connections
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

#include "tests/inet/fetch.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/refusing_port.h"
#include "tests/support/unanswering_port.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using net::ErrorCode;

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kForm = "action=yz&id=1&code=ab12";

// Answers every request and keeps the connection open.
void KeepAlive(const RecordedRequest&, RawConnection& connection) { connection.Send(kOk); }

net::Request To(const RawHttpServer& server, net::Method method = net::Method::Get) {
  net::Request request = Get(server.Url("/downcode.php"), {{"Accept", "*/*"}});
  request.method = method;
  if (method == net::Method::Post) request.body = kForm;
  return request;
}

std::string RequestLine(net::Method method) {
  return std::string(method == net::Method::Post ? "POST" : "GET") + " /downcode.php HTTP/1.1";
}

// Waits until the server has accepted n connections; accepting runs on the
// server's own thread.
bool WaitForConnections(const RawHttpServer& server, std::size_t n) {
  for (int i = 0; i < 500 && server.Connections() < n; ++i) std::this_thread::sleep_for(10ms);
  return server.Connections() >= n;
}

net::ClientSettings WithKeep(std::chrono::milliseconds keep) {
  net::ClientSettings settings = TestSettings();
  settings.keep = keep;
  return settings;
}

TEST(InetReuseTest, RequestsToOneServerShareOneConnection) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient();
  for (bool reused : {false, true, true}) {
    net::Result result = client->Send(To(server));
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
    EXPECT_EQ(result->reusedConnection, reused);
  }
  EXPECT_EQ(server.Connections(), 1u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 3u);
  for (std::size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(recorded[i].onConnection, i + 1);
}

// A kept connection may die unseen while the POST goes out; a server may
// have read it by then, so it takes a connection of its own.
TEST(InetReuseTest, APostNeverGoesIntoAKeptConnection) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient();
  ASSERT_TRUE(client->Send(To(server)));
  net::Result post = client->Send(To(server, net::Method::Post));
  ASSERT_TRUE(post) << Outcome(post);
  EXPECT_FALSE(post->reusedConnection);
  net::Result after = client->Send(To(server));
  ASSERT_TRUE(after) << Outcome(after);
  EXPECT_TRUE(after->reusedConnection);

  EXPECT_EQ(server.Connections(), 2u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[1].RequestLine(), "POST /downcode.php HTTP/1.1");
  EXPECT_EQ(recorded[1].body, kForm);
  EXPECT_EQ(recorded[1].connection, 2u);
  EXPECT_EQ(recorded[1].onConnection, 1u);
}

TEST(InetReuseTest, EachServerKeepsItsOwnConnection) {
  RawHttpServer first(KeepAlive);
  RawHttpServer second(KeepAlive);
  auto client = TestClient();
  for (const RawHttpServer* server : {&first, &second, &first, &second}) {
    net::Result result = client->Send(To(*server));
    ASSERT_TRUE(result) << Outcome(result);
    EXPECT_EQ(result->body, "ok");
  }
  EXPECT_EQ(first.Connections(), 1u);
  EXPECT_EQ(second.Connections(), 1u);
}

TEST(InetReuseTest, EachClientKeepsItsOwnConnections) {
  RawHttpServer server(KeepAlive);
  auto one = TestClient();
  auto other = TestClient();
  ASSERT_TRUE(one->Send(To(server)));
  net::Result result = other->Send(To(server));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_FALSE(result->reusedConnection);
  EXPECT_EQ(server.Connections(), 2u);
}

TEST(InetReuseTest, AnswerLeftUnreadClosesItsConnection) {
  // Larger than what the client holds before it stops reading the socket.
  const std::string body(4 << 20, 'x');
  RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
    connection.Send(request.onConnection == 1 && request.connection == 1
                        ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body
                        : kOk);
  });
  auto client = TestClient();
  net::Request first = To(server);
  first.sink = [](std::string_view) { return false; };
  net::Result left = client->Send(first);
  ASSERT_FALSE(left);
  EXPECT_EQ(left.error().code, ErrorCode::WriteFailed);

  EXPECT_TRUE(server.WaitForClosedByClient(1, 5s));
  net::Result next = client->Send(To(server));
  ASSERT_TRUE(next) << Outcome(next);
  EXPECT_EQ(next->body, "ok");
  EXPECT_FALSE(next->reusedConnection);
  EXPECT_EQ(server.Connections(), 2u);
}

// A server ends an idle connection either well before the next request
// (the client sees the close before it sends) or just as the request
// arrives, unread and unanswered (the client sees it only after sending).
// Either way a GET goes again, once, on a fresh connection; a POST goes on
// a fresh one from the start.
TEST(InetReuseTest, RequestOnAConnectionTheServerClosedGoesOnAFreshOne) {
  struct Case {
    const char* name;
    bool closeAfterAnswer;
    net::Method method;
    std::size_t recorded;  // by the server, both connections together
  };
  const Case cases[] = {
      {"closed after the answer, GET", true, net::Method::Get, 2},
      {"closed after the answer, POST", true, net::Method::Post, 2},
      {"closed as the request arrives, GET", false, net::Method::Get, 3},
      {"closed as the request arrives, POST", false, net::Method::Post, 2},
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
    auto client = TestClient();
    ASSERT_TRUE(client->Send(To(server)));

    net::Result second = client->Send(To(server, c.method));
    ASSERT_TRUE(second) << Outcome(second);
    EXPECT_EQ(second->body, "ok");
    EXPECT_EQ(server.Connections(), 2u);
    auto recorded = server.Requests();
    ASSERT_EQ(recorded.size(), c.recorded);
    const RecordedRequest& last = recorded.back();
    EXPECT_EQ(last.connection, 2u);
    EXPECT_EQ(last.onConnection, 1u);
    EXPECT_EQ(last.RequestLine(), RequestLine(c.method));
    EXPECT_EQ(last.body, c.method == net::Method::Post ? kForm : "");
    // The fresh connection carried the request once.
    std::size_t onFresh = 0;
    for (const RecordedRequest& request : recorded) onFresh += request.connection == 2;
    EXPECT_EQ(onFresh, 1u);
  }
}

// A server that ends each kept connection as the next request arrives on
// it, unread and unanswered, while the client keeps two of them: the GET
// is sent again once, and on a fresh connection, never into the other kept
// one; the POST only ever goes on a fresh one.
TEST(InetReuseTest, AGetIsSentAgainOnceAndOnAFreshConnection) {
  RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
    if (request.onConnection > 1) {
      connection.Close();
      return;
    }
    connection.Send(kOk);
  });
  auto client = TestClient();
  ASSERT_TRUE(client->Send(To(server)));
  ASSERT_TRUE(client->Send(To(server, net::Method::Post)));
  ASSERT_EQ(server.Connections(), 2u);

  net::Result result = client->Send(To(server));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "ok");
  EXPECT_EQ(server.Connections(), 3u);
  const auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[2].RequestLine(), RequestLine(net::Method::Get));
  EXPECT_EQ(recorded[2].onConnection, 2u);
  EXPECT_EQ(recorded[3].RequestLine(), RequestLine(net::Method::Get));
  EXPECT_EQ(recorded[3].connection, 3u);
  EXPECT_EQ(recorded[3].onConnection, 1u);
}

// After a GET that leaves its connection kept, the server reads the POST
// and closes without an answer: the POST may have done its work, so it must
// not go a second time.
TEST(InetReuseTest, APostThatGotNoAnswerIsNotSentAgain) {
  RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
    if (request.RequestLine().starts_with("POST")) {
      connection.Close();
      return;
    }
    connection.Send(kOk);
  });
  auto client = TestClient();
  net::Result get = client->Send(To(server));
  ASSERT_TRUE(get) << Outcome(get);

  net::Result post = client->Send(To(server, net::Method::Post));
  ASSERT_FALSE(post) << "status " << post->status;
  EXPECT_EQ(post.error().code, ErrorCode::Reset) << post.error().detail;
  std::size_t posts = 0;
  for (const RecordedRequest& request : server.Requests()) posts += request.RequestLine().starts_with("POST");
  EXPECT_EQ(posts, 1u);
}

TEST(InetReuseTest, RequestUsesTheConnectionOpenedAhead) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient();
  ASSERT_TRUE(client->Preconnect(Url(server.Url("/"))));
  ASSERT_TRUE(WaitForConnections(server, 1));
  EXPECT_TRUE(server.Requests().empty());

  net::Result result = client->Send(To(server, net::Method::Post));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "ok");
  EXPECT_TRUE(result->reusedConnection);
  EXPECT_EQ(server.Connections(), 1u);
  auto recorded = server.Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].connection, 1u);
  EXPECT_EQ(recorded[0].body, kForm);
}

// The server ends the connection opened ahead just as the request arrives,
// unread and unanswered: a GET goes again, once, on a fresh one; a POST,
// which the server may have acted on, fails.
TEST(InetReuseTest, RequestIntoAConnectionOpenedAheadThatDies) {
  struct Case {
    const char* name;
    net::Method method;
    bool succeeds;
  };
  const Case cases[] = {{"GET", net::Method::Get, true}, {"POST", net::Method::Post, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([](const RecordedRequest& request, RawConnection& connection) {
      if (request.connection == 1) {
        connection.Close();
        return;
      }
      connection.Send(kOk);
    });
    auto client = TestClient();
    ASSERT_TRUE(client->Preconnect(Url(server.Url("/"))));
    ASSERT_TRUE(WaitForConnections(server, 1));

    net::Result result = client->Send(To(server, c.method));
    auto recorded = server.Requests();
    ASSERT_GE(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].connection, 1u);
    EXPECT_EQ(recorded[0].RequestLine(), RequestLine(c.method));
    if (c.succeeds) {
      ASSERT_TRUE(result) << Outcome(result);
      EXPECT_EQ(result->body, "ok");
      EXPECT_FALSE(result->reusedConnection);
      EXPECT_EQ(server.Connections(), 2u);
      ASSERT_EQ(recorded.size(), 2u);
      EXPECT_EQ(recorded[1].connection, 2u);
      EXPECT_EQ(recorded[1].head, recorded[0].head);
    } else {
      ASSERT_FALSE(result) << "status " << result->status;
      EXPECT_EQ(result.error().code, ErrorCode::Reset) << result.error().detail;
      EXPECT_EQ(recorded.size(), 1u);
      EXPECT_EQ(server.Connections(), 1u);
    }
  }
}

// A server that ends the connection opened ahead before the request comes:
// the request must not be sent into it.
TEST(InetReuseTest, ConnectionOpenedAheadThatTheServerClosedIsNotUsed) {
  int port = 0;
  const int listener = BindLoopbackSocket(port, 4);
  ASSERT_GE(listener, 0);

  auto client = TestClient();
  ASSERT_TRUE(client->Preconnect(Url("http://127.0.0.1:" + std::to_string(port) + "/")));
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
  net::Result result = client->Send(Get("http://127.0.0.1:" + std::to_string(port) + "/"));
  server.join();
  close(listener);
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_EQ(result->body, "ok");
  EXPECT_EQ(received.substr(0, 14), "GET / HTTP/1.1");
}

TEST(InetReuseTest, ConnectionOpenedAheadAndUnusedIsClosedAfterTheKeepTime) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient(WithKeep(200ms));
  ASSERT_TRUE(client->Preconnect(Url(server.Url("/"))));
  EXPECT_TRUE(server.WaitForClosedByClient(1, 10s));
  EXPECT_TRUE(server.Requests().empty());

  net::Result result = client->Send(To(server));
  ASSERT_TRUE(result) << Outcome(result);
  EXPECT_FALSE(result->reusedConnection);
  EXPECT_EQ(server.Connections(), 2u);
}

TEST(InetReuseTest, KeptConnectionIsClosedAfterTheKeepTime) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient(WithKeep(200ms));
  ASSERT_TRUE(client->Send(To(server)));
  EXPECT_TRUE(server.WaitForClosedByClient(1, 10s));
}

TEST(InetReuseTest, IdleConnectionsCanBeClosedAtOnce) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient();
  ASSERT_TRUE(client->Send(To(server)));
  ASSERT_TRUE(client->Preconnect(Url(server.Url("/"))));
  ASSERT_TRUE(WaitForConnections(server, 2));
  client->CloseIdleConnections();
  EXPECT_TRUE(server.WaitForClosedByClient(2, 5s));
}

TEST(InetReuseTest, ClosingTheClientClosesItsConnections) {
  RawHttpServer server(KeepAlive);
  auto client = TestClient();
  ASSERT_TRUE(client->Send(To(server)));
  ASSERT_TRUE(client->Preconnect(Url(server.Url("/"))));
  ASSERT_TRUE(WaitForConnections(server, 2));
  client.reset();
  EXPECT_TRUE(server.WaitForClosedByClient(2, 5s));
}

TEST(InetReuseTest, PreconnectFailsWithAReason) {
  RefusingPort refusing;
  struct Case {
    const char* name;
    std::string proxyList;  // empty: none
    net::UrlParts url;
    ErrorCode code;
    const char* reason;
  };
  const Case cases[] = {
      {"refused", "", Url("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/"), ErrorCode::Refused,
       "cannot connect to 127.0.0.1"},
      {"a name that does not resolve", "", Url("http://no-such-host.invalid/"), ErrorCode::NameNotFound,
       "host name not found: no-such-host.invalid"},
      {"bad host", "", {false, "a b", 80, "/"}, ErrorCode::BadRequest, "bad host name \"a b\""},
      {"bad port", "", {false, "127.0.0.1", 70000, "/"}, ErrorCode::BadRequest, "bad port \"70000\""},
      {"through a proxy", "http=127.0.0.1:3128", Url("http://127.0.0.1/"), ErrorCode::BadRequest, "through a proxy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::ClientSettings settings = TestSettings();
    if (!c.proxyList.empty()) settings.proxy = {net::ProxyRule::Kind::Given, c.proxyList};
    auto client = TestClient(settings);
    auto opened = client->Preconnect(c.url);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, c.code) << opened.error().detail;
    EXPECT_NE(opened.error().detail.find(c.reason), std::string::npos) << opened.error().detail;
  }
}

// A host that answers no connection attempt: the preconnect gives up long
// before the connect limit of requests, which the caller's next request
// would otherwise wait out behind it.
TEST(InetPreconnectTest, ASilentHostIsGivenUpLongBeforeTheConnectLimit) {
  UnansweringPort unanswering;
  net::ClientSettings settings = TestSettings();
  ASSERT_EQ(settings.limits.connect, std::chrono::seconds(60));
  auto client = TestClient(settings);
  const auto start = std::chrono::steady_clock::now();
  auto opened = client->Preconnect(Url("http://127.0.0.1:" + std::to_string(unanswering.Port()) + "/"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, ErrorCode::ConnectTimeout) << opened.error().detail;
  EXPECT_NE(opened.error().detail.find("cannot connect to 127.0.0.1"), std::string::npos) << opened.error().detail;
}

}  // namespace

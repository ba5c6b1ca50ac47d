// The stand-in as a far server: which connection carried each request, and
// the order in which held answers come back. Raw sockets, so that the test
// decides when each connection opens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "inet/http_client.h"
#include "tools/standin/standin_server.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;

constexpr char kCodeRequest[] = "GET /standin/code HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class Client {
 public:
  explicit Client(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }
  bool Send(const std::string& bytes) { return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Reads whatever has arrived; false once the peer is gone.
  bool ReadSome() {
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
    return n != 0;
  }
  // Whether the head of an answer is in.
  bool HasAnswer() const { return received_.find("\r\n\r\n") != std::string::npos; }

 private:
  int fd_;
  bool connected_ = false;
  std::string received_;
};

bool WaitForConnections(const Standin& standin, std::size_t n) {
  for (int i = 0; i < 500 && standin.Connections() < n; ++i) std::this_thread::sleep_for(10ms);
  return standin.Connections() >= n;
}

TEST(FarStandin, EachRequestIsRecordedWithItsConnection) {
  Standin standin;
  const std::string url = "http://127.0.0.1:" + std::to_string(standin.Port()) + "/standin/code";
  auto client = kavoro::net::MakeHttpClient({});
  ASSERT_TRUE(client.has_value());
  kavoro::net::Request request;
  request.url = *kavoro::net::ReadUrl(url);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE((*client)->Send(request).has_value());
  (*client)->CloseIdleConnections();
  EXPECT_TRUE((*client)->Send(request).has_value());

  const auto requests = standin.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].connection, 1u);
  }
  EXPECT_EQ(requests[3].connection, 2u);
  EXPECT_EQ(standin.Connections(), 2u);
}

// The server would wait out its keep-alive time, 5 s, on a connection the
// client keeps; a stop ends such connections instead.
TEST(FarStandin, AStopEndsTheConnectionsClientsKeepOpen) {
  auto standin = std::make_unique<Standin>();
  Client kept(standin->Port());
  ASSERT_TRUE(kept.Connected());
  ASSERT_TRUE(kept.Send(kCodeRequest));
  for (int i = 0; i < 500 && !kept.HasAnswer(); ++i) {
    ASSERT_TRUE(kept.ReadSome());
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(kept.HasAnswer());

  auto stopped = std::async(std::launch::async, [&] { standin.reset(); });
  EXPECT_EQ(stopped.wait_for(2s), std::future_status::ready);
  stopped.wait();
  pollfd ended{kept.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 0), 1);
  EXPECT_FALSE(kept.ReadSome()) << "the connection is still open";
}

// With the same request sent on both at once, a connection opened a round
// trip earlier answers one round trip sooner than a fresh one, whose opening
// is still under way when the request arrives.
TEST(FarStandin, AFreshConnectionsFirstAnswerComesAfterThatOfOneOpenedEarlier) {
  Standin standin;
  StandinBehaviour far;
  far.roundTripMilliseconds = 400;
  standin.SetBehaviour(far);

  Client early(standin.Port());
  ASSERT_TRUE(early.Connected());
  ASSERT_TRUE(WaitForConnections(standin, 1));
  std::this_thread::sleep_for(500ms);
  Client fresh(standin.Port());
  ASSERT_TRUE(fresh.Connected());
  ASSERT_TRUE(WaitForConnections(standin, 2));
  ASSERT_TRUE(early.Send(kCodeRequest));
  ASSERT_TRUE(fresh.Send(kCodeRequest));

  std::string order;
  while (order.size() < 2) {
    pollfd waiting[] = {{early.Fd(), POLLIN, 0}, {fresh.Fd(), POLLIN, 0}};
    ASSERT_GT(poll(waiting, 2, 5000), 0);
    for (auto [client, name] : {std::pair{&early, 'e'}, std::pair{&fresh, 'f'}}) {
      if (client->HasAnswer()) continue;
      ASSERT_TRUE(client->ReadSome());
      if (client->HasAnswer()) order.push_back(name);
    }
  }
  EXPECT_EQ(order, "ef");
  const auto requests = standin.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

}  // namespace

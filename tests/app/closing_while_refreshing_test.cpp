// Closing the window while captcha refreshes still wait on a service that
// takes the connection and never answers: the program ends at once, with
// status 0, and nothing crashes on the way out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "x_session.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;

// A loopback listener on a free port that accepts and never answers; -1 when
// none could be opened.
int SilentListener(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(listener);
    return -1;
  }
  port = ntohs(address.sin_port);
  return listener;
}

// Accepts up to `count` connections within the timeout and keeps them open.
std::vector<int> AcceptConnections(int listener, int count, std::chrono::milliseconds timeout) {
  std::vector<int> connections;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (static_cast<int>(connections.size()) < count && std::chrono::steady_clock::now() < end) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 100) == 1) connections.push_back(accept(listener, nullptr, nullptr));
  }
  return connections;
}

TEST(KavoroOnAnXServer, ClosingWhileRefreshesWaitOnASilentServiceEndsAtOnceWith0) {
  int port = 0;
  const int listener = SilentListener(port);
  ASSERT_GE(listener, 0) << "no loopback port";
  auto session = XSession::Start();
  ASSERT_TRUE(session) << "Xvfb did not start";
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const pid_t program = session->Launch({KAVORO_PROGRAM, "--service-host", host, "--service-www-host", host});
  ASSERT_GT(program, 0);
  const auto window = session->FindWindow("kavoro取下载地址", 30s);
  ASSERT_TRUE(window);

  // Into the download-ID box and out again, three times: three refreshes, the
  // first waiting on the service, the others queued behind it. The X server
  // hands the clicks to the program in order, whenever it takes them.
  const std::string click = "DISPLAY=" + session->Display() + " xdotool mousemove --window " +
                            std::to_string(*window) + " ";
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(std::system((click + "128 22 click 1").c_str()), 0);
    ASSERT_EQ(std::system((click + "160 79 click 1").c_str()), 0);
  }
  const std::vector<int> connections = AcceptConnections(listener, 1, 10s);
  ASSERT_EQ(connections.size(), 1u) << "the first refresh reached the service";

  session->CloseWindow(*window);
  // The silent requests would hold out for 30 s: ending well before shows
  // that nothing waits for them.
  EXPECT_EQ(WaitForExit(program, 10s), 0);
  for (int connection : connections) close(connection);
  close(listener);
}

}  // namespace

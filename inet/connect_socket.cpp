#include "inet/connect_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavoro::net {

namespace {

using Clock = std::chrono::steady_clock;

// Connects fd to address before the deadline; the error number otherwise.
int Connect(int fd, const addrinfo& address, Clock::time_point deadline) {
  if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd entry{fd, POLLOUT, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return errno;
    if (ready <= 0) continue;
    int status = 0;
    socklen_t size = sizeof status;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0) return errno;
    return status;
  }
}

}  // namespace

int ConnectSocket(const std::string& host, int port, std::chrono::milliseconds limit, kavoro::net::Error& error) {
  using kavoro::net::ErrorCode;
  const auto deadline = Clock::now() + limit;
  std::string name = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2)
                                                                                   : host;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  int resolved = getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &addresses);
  if (resolved != 0) {
    error = {ErrorCode::NameNotFound, "host name not found: " + host, {}};
    return -1;
  }
  int status = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* address = addresses; address && fd < 0; address = address->ai_next) {
    fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) {
      status = errno;
      continue;
    }
    status = Connect(fd, *address, deadline);
    if (status != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(addresses);
  if (fd < 0) {
    const ErrorCode code = status == ECONNREFUSED ? ErrorCode::Refused
                           : status == ETIMEDOUT  ? ErrorCode::ConnectTimeout
                                                  : ErrorCode::Unreachable;
    error = {code, "cannot connect to " + host + ": " + std::strerror(status), {}};
  }
  return fd;
}

}  // namespace kavoro::net

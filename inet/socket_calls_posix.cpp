#include "inet/socket_calls.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kavoro::net {

SystemError KindOfSystemError(long number) {
  switch (number) {
    case ECONNREFUSED:
      return SystemError::Refused;
    case ETIMEDOUT:
      return SystemError::TimedOut;
    case ECONNRESET:
      return SystemError::Reset;
    case ENETUNREACH:
    case ENETDOWN:
    case EADDRNOTAVAIL:
      return SystemError::NoNetwork;
    default:
      return SystemError::Other;
  }
}

std::string SystemErrorText(long number) { return std::strerror(static_cast<int>(number)); }

std::vector<SocketAddress> ResolveAddresses(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<SocketAddress> addresses;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    SocketAddress address{{}, static_cast<int>(entry->ai_addrlen), entry->ai_family, entry->ai_socktype,
                          entry->ai_protocol};
    std::memcpy(&address.address, entry->ai_addr, std::min(sizeof address.address, std::size_t{entry->ai_addrlen}));
    addresses.push_back(address);
  }
  freeaddrinfo(found);
  return addresses;
}

Socket ConnectBefore(const SocketAddress& address, std::chrono::steady_clock::time_point deadline, long& failure) {
  const int fd = socket(address.family, address.type | SOCK_NONBLOCK | SOCK_CLOEXEC, address.protocol);
  if (fd < 0) {
    failure = errno;
    return kNoSocket;
  }
  const auto fail = [&](int number) {
    failure = number;
    close(fd);
    return kNoSocket;
  };
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), static_cast<socklen_t>(address.length)) == 0) {
    return fd;
  }
  if (errno != EINPROGRESS) return fail(errno);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(ETIMEDOUT);
    pollfd entry{fd, POLLOUT, 0};
    int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return fail(errno);
    if (ready <= 0) continue;
    int status = 0;
    socklen_t size = sizeof status;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size) != 0) return fail(errno);
    return status == 0 ? fd : fail(status);
  }
}

Socket OpenSocket(int family, int type, int protocol) {
  const int fd = socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? kNoSocket : fd;
}

void CloseSocket(Socket socket) { close(socket); }

bool PeerAddress(Socket socket, sockaddr_storage& peer) {
  socklen_t length = sizeof peer;
  return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

bool SamePeer(const sockaddr* a, int length, const sockaddr_storage& stored) {
  if (length < static_cast<int>(sizeof(sockaddr_in))) return false;
  const auto* b = reinterpret_cast<const sockaddr*>(&stored);
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in*>(b);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a->sa_family == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
    return x->sin6_port == y->sin6_port && x->sin6_scope_id == y->sin6_scope_id &&
           std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
  }
  return false;
}

bool StillOpen(Socket socket) {
  pollfd entry{socket, POLLIN | POLLRDHUP, 0};
  return poll(&entry, 1, 0) == 0;
}

}  // namespace kavoro::net

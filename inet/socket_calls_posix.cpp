/*
 * Wraps the POSIX socket calls behind the shared socket interface. Error numbers are sorted into
 * SystemError kinds and turned into text. ConnectBefore opens a non-blocking, close-on-exec socket
 * and waits for its connect until a deadline. On failure it returns kNoSocket and leaves the errno
 * value in failure.
 */
#include "inet/socket_calls.h"

#include <fcntl.h>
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

Socket ConnectBefore(const SocketAddress& address, std::chrono::steady_clock::time_point deadline, long& failure) {
  // SOCK_NONBLOCK makes connect return at once with EINPROGRESS, so the wait below can keep to the
  // deadline; the socket handed back stays non-blocking.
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
    // Each wait is at most 1000 ms, and a timeout or EINTR loops back to recompute what is left. A
    // deadline 2500 ms away therefore takes at least three polls before ETIMEDOUT.
    int ready = poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return fail(errno);
    if (ready <= 0) continue;
    int status = 0;
    socklen_t size = sizeof status;
    // Writability only says the attempt ended; SO_ERROR holds its outcome, 0 for a connection.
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

bool StillOpen(Socket socket) {
  // True only when poll reports nothing at once: pending data, a peer's hangup, an error or a
  // failed poll all give false.
  pollfd entry{socket, POLLIN | POLLRDHUP, 0};
  return poll(&entry, 1, 0) == 0;
}

}  // namespace kavoro::net

/*
 * Wraps the POSIX socket calls that the tests' servers use on 127.0.0.1. Every socket is
 * close-on-exec, and a failure returns -1 with errno left for Again to read. Listeners come from
 * BindLoopbackSocket; accepted and started connections are non-blocking, and callers wait with
 * WaitForSocket before receiving or sending.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/loopback_socket.h"

namespace kavoro {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// EINTR counts as retryable along with would-block, so an interrupted call is repeated rather than
// failed.
bool Again() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

LoopbackSocket BindLoopbackSocket(int& port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  // listen is skipped for a negative backlog. Any failing step closes the socket and leaves port
  // unchanged.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || (backlog >= 0 && listen(fd, backlog) != 0) ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

LoopbackSocket AcceptLoopbackConnection(LoopbackSocket listener) {
  return accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

LoopbackSocket StartLoopbackConnection(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = Loopback(port);
  // The result is ignored. On a non-blocking socket the handshake normally reports as in progress,
  // and the caller learns the outcome by waiting for writability.
  connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return fd;
}

int WaitForSocket(LoopbackSocket socket, bool writable, int milliseconds) {
  pollfd entry{static_cast<int>(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
  const int ready = poll(&entry, 1, milliseconds);
  // An interrupted poll reports 0, as if the time had run out.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready;
}

long ReceiveFromSocket(LoopbackSocket socket, char* buffer, std::size_t size, bool& again) {
  const ssize_t got = recv(static_cast<int>(socket), buffer, size, 0);
  again = got < 0 && Again();
  return got;
}

long SendToSocket(LoopbackSocket socket, const char* bytes, std::size_t size, bool& again) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
  const ssize_t sent = send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
  again = sent < 0 && Again();
  return sent;
}

void ResetOnClose(LoopbackSocket socket) {
  // Linger on with a zero timeout makes close drop unsent data and send RST.
  linger abort{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void ShutdownSocket(LoopbackSocket socket, bool sendingOnly) {
  shutdown(static_cast<int>(socket), sendingOnly ? SHUT_WR : SHUT_RDWR);
}

void CloseLoopbackSocket(LoopbackSocket socket) { close(static_cast<int>(socket)); }

}  // namespace kavoro

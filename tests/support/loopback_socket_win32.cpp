/*
 * Winsock versions of the loopback socket helpers. Each one creates, converts or operates on a
 * SOCKET and hands it out as a LoopbackSocket, with -1 for failure. BindLoopbackSocket takes a
 * free port, and AcceptLoopbackConnection and StartLoopbackConnection give non-blocking
 * connections. WaitForSocket, ReceiveFromSocket and SendToSocket report readiness, and report
 * retryable errors through a flag.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/support/loopback_socket.h"

namespace kavoro {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A port of 0 lets bind pick any free port.
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

SOCKET Native(LoopbackSocket socket) { return static_cast<SOCKET>(socket); }

// Clears the inherit flag so that a child process started while the socket is open does not keep a
// copy of it; INVALID_SOCKET maps to -1.
LoopbackSocket Ours(SOCKET socket) {
  if (socket == INVALID_SOCKET) return -1;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  return static_cast<LoopbackSocket>(socket);
}

bool MakeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

// On a non-blocking socket, WSAEWOULDBLOCK and WSAEINTR both mean the same call can simply be
// retried.
bool Again() { return WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR; }

}  // namespace

LoopbackSocket BindLoopbackSocket(int& port, int backlog) {
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return -1;
  // Binds port 0 so the system picks a free one, and getsockname then reads it back into address.
  // For example, binding 0 and reading back 54321 puts 54321 in port.
  sockaddr_in address = Loopback(0);
  int size = sizeof address;
  // A negative backlog skips listen and leaves a socket that is bound but not listening. A failure
  // at any of the three steps closes the socket.
  if (bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      (backlog >= 0 && listen(socket, backlog) != 0) ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    closesocket(socket);
    return -1;
  }
  port = ntohs(address.sin_port);
  return Ours(socket);
}

LoopbackSocket AcceptLoopbackConnection(LoopbackSocket listener) {
  const SOCKET socket = accept(Native(listener), nullptr, nullptr);
  if (socket == INVALID_SOCKET) return -1;
  // Accepted sockets are made non-blocking, so recv and send return WSAEWOULDBLOCK instead of
  // waiting.
  if (!MakeNonBlocking(socket)) {
    closesocket(socket);
    return -1;
  }
  return Ours(socket);
}

LoopbackSocket StartLoopbackConnection(int port) {
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET || !MakeNonBlocking(socket)) return -1;
  const sockaddr_in address = Loopback(port);
  // On a non-blocking socket, connect normally returns at once with the connection still pending,
  // so its result is ignored. The caller learns the outcome by waiting on the socket.
  connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return Ours(socket);
}

int WaitForSocket(LoopbackSocket socket, bool writable, int milliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Native(socket), &set);
  // Splits milliseconds into seconds and microseconds: 1500 gives {1, 500000}.
  timeval timeout{milliseconds / 1000, milliseconds % 1000 * 1000};
  // Winsock ignores the first argument of select. Only the read set or only the write set is
  // passed, so 1 means ready in that direction and 0 means the timeout passed.
  const int ready = select(0, writable ? nullptr : &set, writable ? &set : nullptr, nullptr, &timeout);
  return ready == SOCKET_ERROR ? -1 : ready;
}

long ReceiveFromSocket(LoopbackSocket socket, char* buffer, std::size_t size, bool& again) {
  const int got = recv(Native(socket), buffer, static_cast<int>(size), 0);
  again = got == SOCKET_ERROR && Again();
  return got;
}

long SendToSocket(LoopbackSocket socket, const char* bytes, std::size_t size, bool& again) {
  const int sent = send(Native(socket), bytes, static_cast<int>(size), 0);
  again = sent == SOCKET_ERROR && Again();
  return sent;
}

void ResetOnClose(LoopbackSocket socket) {
  // Linger on with a zero time makes the next close abort the connection with a reset instead of
  // an orderly finish.
  linger abort{1, 0};
  setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void ShutdownSocket(LoopbackSocket socket, bool sendingOnly) {
  shutdown(Native(socket), sendingOnly ? SD_SEND : SD_BOTH);
}

void CloseLoopbackSocket(LoopbackSocket socket) { closesocket(Native(socket)); }

}  // namespace kavoro

/*
 * Gives the same socket interface over Winsock. WSA error codes are sorted into SystemError kinds,
 * and FormatMessage supplies their text. ConnectBefore waits with select for a non-blocking
 * connect until a deadline. Every socket made here is kept from being inherited by child
 * processes, and a failed connect closes its socket and leaves the WSA code in failure.
 */
#include "inet/socket_calls.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace kavoro::net {
namespace {

// Clears the handle's inherit flag, the Winsock counterpart of close-on-exec.
void KeepFromChildren(SOCKET socket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

SystemError KindOfSystemError(long number) {
  switch (number) {
    case WSAECONNREFUSED:
      return SystemError::Refused;
    case WSAETIMEDOUT:
      return SystemError::TimedOut;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return SystemError::Reset;
    case WSAENETUNREACH:
    case WSAENETDOWN:
    case WSAEADDRNOTAVAIL:
      return SystemError::NoNetwork;
    default:
      return SystemError::Other;
  }
}

std::string SystemErrorText(long number) {
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(number),
                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
  // length is 0 when FormatMessage finds no message, which leads to the numbered fallback below.
  std::string message(text, length);
  // Trailing CR, LF and full stops go, so "Text.\r\n" becomes "Text".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(number) : message;
}

Socket ConnectBefore(const SocketAddress& address, std::chrono::steady_clock::time_point deadline, long& failure) {
  const SOCKET socket = ::socket(address.family, address.type, address.protocol);
  if (socket == INVALID_SOCKET) {
    failure = WSAGetLastError();
    return kNoSocket;
  }
  KeepFromChildren(socket);
  const auto fail = [&](long number) {
    failure = number;
    closesocket(socket);
    return kNoSocket;
  };
  u_long nonBlocking = 1;
  // Without FIONBIO, connect would block past the deadline; with it, an attempt under way reports
  // WSAEWOULDBLOCK.
  if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) return fail(WSAGetLastError());
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) return socket;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return fail(WSAGetLastError());
  // A refused connect shows in the exception set, not the write set.
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(WSAETIMEDOUT);
    const long wait = static_cast<long>(std::min<long long>(left.count(), 1000));
    // Splits the capped milliseconds into seconds and microseconds: 250 gives {0, 250000}, 1000
    // gives {1, 0}.
    timeval timeout{wait / 1000, wait % 1000 * 1000};
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    // Winsock ignores the first argument of select.
    const int ready = select(0, nullptr, &writable, &failed, &timeout);
    if (ready == SOCKET_ERROR) return fail(WSAGetLastError());
    if (ready == 0) continue;
    int status = 0;
    int size = sizeof status;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&status), &size) != 0) {
      return fail(WSAGetLastError());
    }
    // The exception set can be marked while SO_ERROR still reads 0; that case is reported as a
    // refusal.
    if (status == 0 && FD_ISSET(socket, &failed)) status = WSAECONNREFUSED;
    return status == 0 ? socket : fail(status);
  }
}

Socket OpenSocket(int family, int type, int protocol) {
  const SOCKET socket = ::socket(family, type, protocol);
  if (socket != INVALID_SOCKET) KeepFromChildren(socket);
  return socket;
}

void CloseSocket(Socket socket) { closesocket(socket); }

bool PeerAddress(Socket socket, sockaddr_storage& peer) {
  int length = sizeof peer;
  return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

bool StillOpen(Socket socket) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket, &readable);
  timeval now{0, 0};
  // True only when nothing is readable at once; pending data, a closed connection or a select
  // error all give false.
  return select(0, &readable, nullptr, nullptr, &now) == 0;
}

}  // namespace kavoro::net

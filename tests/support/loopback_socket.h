#pragma once
// The socket calls of the tests' own servers, on 127.0.0.1: POSIX sockets
// on Linux (loopback_socket_posix.cpp), Winsock on Windows
// (loopback_socket_win32.cpp).

#include <cstddef>
#include <cstdint>

namespace kavoro {

// A socket: a file descriptor, or a Winsock SOCKET; -1 for none.
using LoopbackSocket = std::intptr_t;

// A TCP socket bound to a free port on 127.0.0.1, listening with the given
// backlog unless it is negative. Its port goes into `port`; -1 when the
// socket could not be had.
LoopbackSocket BindLoopbackSocket(int& port, int backlog = -1);

// A connection taken from a listener, non-blocking; -1 when none waits.
LoopbackSocket AcceptLoopbackConnection(LoopbackSocket listener);

// A non-blocking connection to 127.0.0.1:port, its handshake under way.
LoopbackSocket StartLoopbackConnection(int port);

// Waits up to `milliseconds` for the socket to be readable (or writable):
// 1 when it is, 0 when the time passed, -1 on an error.
int WaitForSocket(LoopbackSocket socket, bool writable, int milliseconds);

// What recv and send did: bytes moved (0 for the peer's end when
// receiving), or -1 with `again` telling a call to retry from a failure.
long ReceiveFromSocket(LoopbackSocket socket, char* buffer, std::size_t size, bool& again);
long SendToSocket(LoopbackSocket socket, const char* bytes, std::size_t size, bool& again);

// Makes the socket's close send RST instead of FIN.
void ResetOnClose(LoopbackSocket socket);
void ShutdownSocket(LoopbackSocket socket, bool sendingOnly);
void CloseLoopbackSocket(LoopbackSocket socket);

}  // namespace kavoro

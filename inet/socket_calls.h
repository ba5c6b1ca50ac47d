#pragma once
// The system's calls on sockets that the client makes beside curl's: POSIX
// sockets on Linux (socket_calls_posix.cpp), Winsock on Windows
// (socket_calls_win32.cpp), which curl has started by then; resolving and
// comparing addresses, the same on both (socket_addresses.cpp).

#include <curl/curl.h>  // curl_socket_t, and the system's socket types

#include <chrono>
#include <string>
#include <vector>

namespace kavoro::net {

using Socket = curl_socket_t;
inline constexpr Socket kNoSocket = CURL_SOCKET_BAD;

// A system error number (errno, or Winsock's) as the client tells them
// apart, and its text.
// NoNetwork: no route, no interface, no address to send from.
enum class SystemError { Refused, TimedOut, Reset, NoNetwork, Other };
SystemError KindOfSystemError(long number);
std::string SystemErrorText(long number);

struct SocketAddress {
  sockaddr_storage address;
  int length;
  int family;
  int type;
  int protocol;
};

// The stream addresses of host (a name or an address) and port, in the
// resolver's order; empty when it has none.
std::vector<SocketAddress> ResolveAddresses(const std::string& host, int port);

// A socket connected to address before deadline, or kNoSocket with the
// system's error number in `failure` (its time-out number when the deadline
// passed).
Socket ConnectBefore(const SocketAddress& address, std::chrono::steady_clock::time_point deadline, long& failure);

// A socket that programs started by this one do not inherit; kNoSocket when
// there is none.
Socket OpenSocket(int family, int type, int protocol);
void CloseSocket(Socket socket);

// The peer of a connected socket; false when it has none.
bool PeerAddress(Socket socket, sockaddr_storage& peer);
// Whether address (of the given length) names the stored peer.
bool SamePeer(const sockaddr* address, int length, const sockaddr_storage& peer);

// An idle connection has nothing to read: readable means the server closed
// it, reset it or sent something unasked, and none of those can carry a
// request.
bool StillOpen(Socket socket);

}  // namespace kavoro::net

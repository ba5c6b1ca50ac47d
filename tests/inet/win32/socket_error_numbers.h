#pragma once
// The system's numbers for the socket failures that tests name: Winsock's, where
// curl and our sockets report those. Its twin is in tests/inet/posix/.

#include <winsock2.h>

namespace kavoro::net::socket_errors {

inline constexpr long kRefused = WSAECONNREFUSED;
inline constexpr long kNetworkUnreachable = WSAENETUNREACH;
inline constexpr long kNetworkDown = WSAENETDOWN;
inline constexpr long kAddressNotAvailable = WSAEADDRNOTAVAIL;
inline constexpr long kHostUnreachable = WSAEHOSTUNREACH;
inline constexpr long kTimedOut = WSAETIMEDOUT;
inline constexpr long kReset = WSAECONNRESET;
inline constexpr long kBrokenPipe = WSAECONNABORTED;

}  // namespace kavoro::net::socket_errors

#pragma once
// The system's numbers for the socket failures that tests name: errno's, where
// curl and our sockets report those. Its twin is in tests/inet/win32/.

#include <cerrno>

namespace kavoro::net::socket_errors {

inline constexpr long kRefused = ECONNREFUSED;
inline constexpr long kNetworkUnreachable = ENETUNREACH;
inline constexpr long kNetworkDown = ENETDOWN;
inline constexpr long kAddressNotAvailable = EADDRNOTAVAIL;
inline constexpr long kHostUnreachable = EHOSTUNREACH;
inline constexpr long kTimedOut = ETIMEDOUT;
inline constexpr long kReset = ECONNRESET;
inline constexpr long kBrokenPipe = EPIPE;

}  // namespace kavoro::net::socket_errors

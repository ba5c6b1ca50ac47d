#pragma once
// The system's numbers for the socket failures that tests name: errno's, or
// Winsock's on Windows, where curl and our sockets report those.

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#endif

namespace kavoro::net::socket_errors {

#ifdef _WIN32
inline constexpr long kRefused = WSAECONNREFUSED;
inline constexpr long kNetworkUnreachable = WSAENETUNREACH;
inline constexpr long kNetworkDown = WSAENETDOWN;
inline constexpr long kAddressNotAvailable = WSAEADDRNOTAVAIL;
inline constexpr long kHostUnreachable = WSAEHOSTUNREACH;
inline constexpr long kTimedOut = WSAETIMEDOUT;
inline constexpr long kReset = WSAECONNRESET;
inline constexpr long kBrokenPipe = WSAECONNABORTED;
#else
inline constexpr long kRefused = ECONNREFUSED;
inline constexpr long kNetworkUnreachable = ENETUNREACH;
inline constexpr long kNetworkDown = ENETDOWN;
inline constexpr long kAddressNotAvailable = EADDRNOTAVAIL;
inline constexpr long kHostUnreachable = EHOSTUNREACH;
inline constexpr long kTimedOut = ETIMEDOUT;
inline constexpr long kReset = ECONNRESET;
inline constexpr long kBrokenPipe = EPIPE;
#endif

}  // namespace kavoro::net::socket_errors

#pragma once

#include <chrono>
#include <string>

namespace kavoro::net {

// A TCP socket connected to host (a name, an address, or an IPv6 address in
// brackets) and port, trying its addresses in the resolver's order, as curl
// does; -1 with the reason in error when none answers within limit.
int ConnectSocket(const std::string& host, int port, std::chrono::milliseconds limit, std::string& error);

}  // namespace kavoro::net

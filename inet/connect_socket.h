#pragma once

#include <chrono>
#include <string>

#include "inet/http_client.h"
#include "inet/socket_calls.h"

namespace kavoro::net {

// A TCP socket connected to host (a name, an address, or an IPv6 address in
// brackets) and port, trying its addresses in the resolver's order, as curl
// does; kNoSocket with the reason in error when none answers within limit: a
// name not found, a refusal, the limit passing, or another failure.
Socket ConnectSocket(const std::string& host, int port, std::chrono::milliseconds limit, Error& error);

}  // namespace kavoro::net

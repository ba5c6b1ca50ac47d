/*
 * Resolves a host and port to stream socket addresses and tells whether an address names a stored
 * peer, using getaddrinfo and the system's address structures.
 */
#include "inet/socket_calls.h"

// The system's declarations, from inet/posix/ or inet/win32/; the calls are
// the same on both.
#include "socket_system.h"

#include <algorithm>
#include <cstring>

namespace kavoro::net {

std::vector<SocketAddress> ResolveAddresses(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<SocketAddress> addresses;
  // IPv4 and IPv6 results are both asked for; a resolver failure gives an empty list, not an
  // error.
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return addresses;
  for (addrinfo* entry = found; entry; entry = entry->ai_next) {
    SocketAddress address{{}, static_cast<int>(entry->ai_addrlen), entry->ai_family, entry->ai_socktype,
                          entry->ai_protocol};
    // The copy is bounded by sockaddr_storage, while length keeps the resolver's own size.
    std::memcpy(&address.address, entry->ai_addr, std::min(sizeof address.address, std::size_t{entry->ai_addrlen}));
    addresses.push_back(address);
  }
  freeaddrinfo(found);
  return addresses;
}

bool SamePeer(const sockaddr* a, int length, const sockaddr_storage& stored) {
  // A length too short for an IPv4 address compares as different, as does any family but IPv4 and
  // IPv6.
  if (length < static_cast<int>(sizeof(sockaddr_in))) return false;
  const auto* b = reinterpret_cast<const sockaddr*>(&stored);
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in*>(b);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a->sa_family == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
    // Only port, scope and address are compared; the flow label is ignored.
    return x->sin6_port == y->sin6_port && x->sin6_scope_id == y->sin6_scope_id &&
           std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0;
  }
  return false;
}

}  // namespace kavoro::net

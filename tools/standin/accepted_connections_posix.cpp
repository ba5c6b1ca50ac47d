/*
 * Walks the descriptors in /proc/self/fd and shuts down, in both directions, each IPv4 socket
 * bound to the given port that does not listen. Descriptors that are not sockets fail getsockname
 * and are skipped.
 */
#include "tools/standin/accepted_connections.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kavoro {

void EndAcceptedConnections(int port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port) {
      continue;
    }
    int listening = 0;
    socklen_t size = sizeof listening;
    // The listener itself stays open; only accepted connections are shut down.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && !listening) shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace kavoro

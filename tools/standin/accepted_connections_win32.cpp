#include "tools/standin/accepted_connections.h"

#include <winsock2.h>

namespace kavoro {

// A socket is a handle, and handles are multiples of 4 from 4 up; a test
// process holds far fewer than this many.
constexpr UINT_PTR kLastHandle = 0x4000;

void EndAcceptedConnections(int port) {
  for (UINT_PTR handle = 4; handle <= kLastHandle; handle += 4) {
    const auto socket = static_cast<SOCKET>(handle);
    sockaddr_in address{};
    int length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port) {
      continue;
    }
    BOOL listening = FALSE;
    int size = sizeof listening;
    if (getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &size) == 0 &&
        !listening) {
      shutdown(socket, SD_BOTH);
    }
  }
}

}  // namespace kavoro

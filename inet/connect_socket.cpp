/*
 * Resolves host and connects to the first of its addresses that answers before one deadline,
 * setting error to the kind of failure when none does.
 */
#include "inet/connect_socket.h"

#include "inet/curl_errors.h"

namespace kavoro::net {

Socket ConnectSocket(const std::string& host, int port, std::chrono::milliseconds limit, kavoro::net::Error& error) {
  using kavoro::net::ErrorCode;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // "[::1]" reaches the resolver as "::1", while the messages keep the host as given; "[]" is left
  // alone.
  std::string name = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2)
                                                                                   : host;
  const std::vector<SocketAddress> addresses = ResolveAddresses(name, port);
  if (addresses.empty()) {
    error = {ErrorCode::NameNotFound, "host name not found: " + host, {}};
    return kNoSocket;
  }
  long status = 0;
  Socket socket = kNoSocket;
  // Every try shares the deadline taken at the start, so a slow first address shortens the rest;
  // the status left by the last try picks the error code.
  for (const SocketAddress& address : addresses) {
    socket = ConnectBefore(address, deadline, status);
    if (socket != kNoSocket) break;
  }
  if (socket == kNoSocket) {
    error = {ConnectErrorCode(status), "cannot connect to " + host + ": " + SystemErrorText(status), {}};
  }
  return socket;
}

}  // namespace kavoro::net

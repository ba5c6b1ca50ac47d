/*
 * Holds a free loopback port by binding a socket to it until destruction closes the socket. A
 * failed bind throws.
 */
#include "tests/support/refusing_port.h"

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace kavoro {

RefusingPort::RefusingPort() {
  fd_ = BindLoopbackSocket(port_);
  if (fd_ < 0) throw std::runtime_error("cannot bind a loopback port");
}

RefusingPort::~RefusingPort() { CloseLoopbackSocket(fd_); }

}  // namespace kavoro

#include "tests/support/refusing_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace kavoro {

RefusingPort::RefusingPort() {
  fd_ = BindLoopbackSocket(port_);
  if (fd_ < 0) throw std::runtime_error("cannot bind a loopback port");
}

RefusingPort::~RefusingPort() { close(fd_); }

}  // namespace kavoro

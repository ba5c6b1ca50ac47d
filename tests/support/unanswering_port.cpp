#include "tests/support/unanswering_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace kavoro {

UnansweringPort::UnansweringPort() {
  listener_ = BindLoopbackSocket(port_, 0);
  if (listener_ < 0) throw std::runtime_error("no loopback socket to listen on");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  // More than a queue of any length the system rounds 0 up to.
  for (int i = 0; i < 8; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers_.push_back(fd);
  }
}

UnansweringPort::~UnansweringPort() {
  for (int fd : fillers_) close(fd);
  close(listener_);
}

}  // namespace kavoro

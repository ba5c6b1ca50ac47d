#include "tests/support/unanswering_port.h"

#include <stdexcept>

#include "tests/support/loopback_socket.h"

namespace kavoro {

UnansweringPort::UnansweringPort() {
  listener_ = BindLoopbackSocket(port_, 0);
  if (listener_ < 0) throw std::runtime_error("no loopback socket to listen on");
  // More than a queue of any length the system rounds 0 up to.
  for (int i = 0; i < 8; ++i) {
    const LoopbackSocket fd = StartLoopbackConnection(port_);
    if (fd >= 0) fillers_.push_back(fd);
  }
}

UnansweringPort::~UnansweringPort() {
  for (LoopbackSocket fd : fillers_) CloseLoopbackSocket(fd);
  CloseLoopbackSocket(listener_);
}

}  // namespace kavoro

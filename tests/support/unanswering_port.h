#pragma once

#include <vector>

#include "tests/support/loopback_socket.h"

namespace kavoro {

// A loopback port that answers no connection attempt, as a host behind a
// firewall that drops them: a listener that accepts nothing, its queue
// filled by connections of its own, so that the system drops every further
// attempt unanswered.
class UnansweringPort {
 public:
  UnansweringPort();
  ~UnansweringPort();
  UnansweringPort(const UnansweringPort&) = delete;
  UnansweringPort& operator=(const UnansweringPort&) = delete;

  int Port() const { return port_; }

 private:
  LoopbackSocket listener_ = -1;
  int port_ = 0;
  std::vector<LoopbackSocket> fillers_;
};

}  // namespace kavoro

#pragma once

#include "tests/support/loopback_socket.h"

namespace kavoro {

// A loopback port that refuses every connection: bound, so that no other
// server can take it while the test runs, but never listening.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int Port() const { return port_; }

 private:
  LoopbackSocket fd_ = -1;
  int port_ = 0;
};

}  // namespace kavoro

#pragma once
// The one way back to the window's thread: calls queued for the object that
// owns the mailbox, run there among the thread's other events in the order
// they were posted, and dropped once that object is gone.
//
// Its owner ends every thread that posts into it before the mailbox goes.

#include <functional>
#include <memory>

#include "runtime/window/backend.h"

namespace kavoro {

class Mailbox {
 public:
  explicit Mailbox(WindowBackend& backend) : backend_(backend) {}
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // From any thread; returns at once.
  void Post(std::function<void()> call);

 private:
  WindowBackend& backend_;
  // Checked on the window's thread, where the mailbox also goes: a call
  // finds it either whole or gone.
  const std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace kavoro

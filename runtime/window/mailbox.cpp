/*
 * Runs a posted call only while the mailbox's token is still alive.
 */
#include "runtime/window/mailbox.h"

namespace kavoro {

void Mailbox::Post(std::function<void()> call) {
  backend_.Post([alive = std::weak_ptr<const bool>(alive_), call = std::move(call)] {
    if (alive.lock()) call();
  });
}

}  // namespace kavoro

#include "runtime/window/window_inbox.h"

#include <QObject>
#include <deque>
#include <mutex>

namespace kavoro {

// The work goes through a queue of our own, under a standard lock, so that
// whatever it carries is handed over in a way that thread checkers see; the
// toolkit's queue only wakes the window's thread, bound to a receiver that
// takes its wake-ups with it when it goes.
struct WindowInbox::Mail {
  QObject receiver;
  std::mutex mutex;
  std::deque<std::function<void()>> waiting;

  // One call per hand-over, so that the work keeps its place among the
  // other events queued for the window's thread.
  void RunOldest() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex);
      if (waiting.empty()) return;
      work = std::move(waiting.front());
      waiting.pop_front();
    }
    work();
  }
};

WindowInbox::WindowInbox() : mail_(std::make_unique<Mail>()) {}

// Its owner sees that nothing posts any more by now.
WindowInbox::~WindowInbox() = default;

void WindowInbox::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mail_->mutex);
    mail_->waiting.push_back(std::move(work));
  }
  Mail* mail = mail_.get();
  QMetaObject::invokeMethod(&mail->receiver, [mail] { mail->RunOldest(); }, Qt::QueuedConnection);
}

}  // namespace kavoro

/*
 * Keeps a control's text behind a mutex so that any thread can read it, and numbers the writes:
 * IssueWrite hands out rising numbers, Admit lets a write take effect only if no later one has,
 * and ChangeControl applies the change at once or queues it.
 */
#include "runtime/window/control_entry.h"

#include "runtime/window/window_thread.h"

namespace kavoro {

QString ControlEntry::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void ControlEntry::SetText(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}

std::uint64_t ControlEntry::IssueWrite() {
  std::lock_guard lock(mutex_);
  return ++issued_;
}

std::uint64_t ControlEntry::IssueWrite(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  return ++issued_;
}

bool ControlEntry::Admit(std::uint64_t write) {
  std::lock_guard lock(mutex_);
  // Take writes 3 and 4 that land as 4 first: admitted_ becomes 4, so 3 is refused; an equal
  // number still passes.
  if (write < admitted_) return false;
  admitted_ = write;
  return true;
}

void ChangeControl(const std::shared_ptr<ControlEntry>& entry, std::uint64_t write,
                   std::function<void(QWidget*)> change) {
  QWidget* widget = entry->Widget();
  if (!widget) return;
  if (IsWindowThread()) {
    if (entry->Admit(write)) change(widget);
    return;
  }
  // Queued to the widget itself: if it is destroyed first, the change goes
  // with it.
  QMetaObject::invokeMethod(
      widget,
      [entry, write, change = std::move(change)] {
        if (entry->Admit(write)) change(entry->Widget());
      },
      Qt::QueuedConnection);
}

}  // namespace kavoro

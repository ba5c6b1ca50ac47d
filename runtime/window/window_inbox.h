#pragma once
// The way work gets back to the window's thread: an inbox that the window's
// thread owns. Work posted from any thread runs there, in the order it was
// posted, among the other events of that thread; work still waiting when
// the inbox is destroyed is dropped, so it never meets its owner gone.

#include <functional>
#include <memory>

namespace kavoro {

class WindowInbox {
 public:
  // Made on the window's thread.
  WindowInbox();
  ~WindowInbox();
  WindowInbox(const WindowInbox&) = delete;
  WindowInbox& operator=(const WindowInbox&) = delete;

  // Returns at once.
  void Post(std::function<void()> work);

 private:
  struct Mail;
  std::unique_ptr<Mail> mail_;
};

}  // namespace kavoro

#pragma once
// Calls handed to the window's thread from any thread: queued under a lock
// of ours, each announced by a message to a message-only window, so that it
// runs among the thread's other messages in the order it was posted.
// Destroying the queue, on the window's thread, drops what still waits.

#include "runtime/window/win32/windows_api.h"

#include <deque>
#include <functional>
#include <mutex>

namespace kavoro {

class PostedCalls {
 public:
  explicit PostedCalls(HINSTANCE instance);
  ~PostedCalls();
  PostedCalls(const PostedCalls&) = delete;
  PostedCalls& operator=(const PostedCalls&) = delete;

  void Post(std::function<void()> call);
  // A window of the thread for calls that need one (the clipboard's owner).
  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunOldest();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace kavoro

/*
 * A message-only window, created in the constructor with this object as its creation parameter,
 * carries each posted call to the thread that made it. Post may run on any thread: it queues the
 * call under the mutex and then posts one message to the window. The window procedure finds the
 * object again through the window's user data and runs one queued call for each message it gets.
 */
#include "runtime/window/win32/posted_calls.h"

namespace kavoro {

namespace {

constexpr wchar_t kClassName[] = L"KavoroPostedCalls";
constexpr UINT kRunOldest = WM_APP + 1;

}  // namespace

PostedCalls::PostedCalls(HINSTANCE instance) : instance_(instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);
  // HWND_MESSAGE makes the window message-only; passing this lets WM_NCCREATE store the object in
  // the window's user data.
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance_, this);
}

PostedCalls::~PostedCalls() {
  // The window is destroyed before its class is unregistered, which cannot happen while one of its
  // windows remains.
  if (window_) DestroyWindow(window_);
  UnregisterClassW(kClassName, instance_);
}

void PostedCalls::Post(std::function<void()> call) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(call));
  }
  // Posted after the lock is released, one message for each queued call.
  PostMessageW(window_, kRunOldest, 0, 0);
}

// One call per message, so that each keeps its place among the thread's
// other messages.
void PostedCalls::RunOldest() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return;
    call = std::move(waiting_.front());
    waiting_.pop_front();
  }
  // The call runs outside the lock, so it may post further calls without blocking on the mutex.
  call();
}

LRESULT CALLBACK PostedCalls::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == kRunOldest) {
    if (auto* calls = reinterpret_cast<PostedCalls*>(GetWindowLongPtrW(window, GWLP_USERDATA))) calls->RunOldest();
    return 0;
  } else if (message == WM_NCDESTROY) {
    // With the user data cleared, a message arriving after WM_NCDESTROY runs nothing.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kavoro

/*
 * Win32Backend is bound to the thread that constructs it: it starts COM, the common controls, the
 * form window class, the accessible names and the posted-call window there. Form windows are made
 * by Win32FormWindow with the shared context, and Run pumps the thread's messages until a quit
 * message. Calls from other threads arrive through PostedCalls, whose message-only window also
 * owns the clipboard; message boxes run modally on the stack.
 */
#include "runtime/window/win32/windows_api.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "runtime/text/wide_text.h"
#include "runtime/window/win32/accessible_names.h"
#include "runtime/window/win32/clipboard.h"
#include "runtime/window/win32/control_fonts.h"
#include "runtime/window/win32/form_window.h"
#include "runtime/window/win32/message_box_window.h"
#include "runtime/window/win32/posted_calls.h"
#include "runtime/window/win32/win32_backend.h"

namespace kavoro {

namespace {

constexpr wchar_t kFormWindowClass[] = L"KavoroForm";

class Win32Backend final : public WindowBackend {
 public:
  Win32Backend() : thread_(GetCurrentThreadId()), instance_(GetModuleHandleW(nullptr)) {
    // For the annotation service and the shell's handlers of addresses.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                                          ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Win32FormWindow::WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kFormWindowClass;
    RegisterClassExW(&windowClass);
    names_ = std::make_unique<AccessibleNames>();
    // Built after names_ exists, because the context keeps its raw pointer.
    context_ = {instance_, kFormWindowClass, ChooseFormFace(), names_.get()};
    posted_ = std::make_unique<PostedCalls>(instance_);
  }

  ~Win32Backend() override {
    // Teardown runs in reverse: the posted-call window and the names go before the form class is
    // unregistered and COM is ended.
    posted_.reset();
    names_.reset();
    UnregisterClassW(kFormWindowClass, instance_);
    if (comStarted_) CoUninitialize();
  }

  std::unique_ptr<BackendWindow> CreateWindow(const WindowPlan& plan, WindowEvents& events,
                                              std::string& error) override {
    // From any other thread no window is made: the caller gets null and the error text.
    if (!IsWindowThread()) {
      error = "a window is created on the window's thread only";
      return nullptr;
    }
    return Win32FormWindow::Create(plan, events, context_, error);
  }

  int Run() override {
    MSG message;
    BOOL got;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; either ends the loop.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // After WM_QUIT this is the code given to Quit; after a failure it is 0.
    return got == 0 ? static_cast<int>(message.wParam) : 0;
  }

  // Any modal loop inside Run (a message box's) ends on the quit message and
  // leaves it for the next.
  void Quit(int code) override { PostQuitMessage(code); }

  void Post(std::function<void()> call) override { posted_->Post(std::move(call)); }

  bool IsWindowThread() const override { return GetCurrentThreadId() == thread_; }

  int ShowMessageBox(const MessageBoxPlan& plan) override {
    MessageBoxWindow box(plan, context_.face, instance_);
    // Blocks until the box closes and returns the answer it was closed with.
    return box.Run();
  }

  void CopyToClipboard(std::string_view utf8) override { PutOnClipboard(posted_->Handle(), utf8); }

  bool OpenAddress(std::string_view utf8) override {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", WideFromUtf8(utf8).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a value above 32 on success and an error code of 32 or below
    // otherwise.
    return result > 32;
  }

 private:
  const DWORD thread_;
  const HINSTANCE instance_;
  bool comStarted_ = false;
  std::unique_ptr<AccessibleNames> names_;
  FormWindowContext context_;
  std::unique_ptr<PostedCalls> posted_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeWin32Backend() { return std::make_unique<Win32Backend>(); }

}  // namespace kavoro

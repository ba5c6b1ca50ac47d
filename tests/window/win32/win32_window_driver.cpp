// The test driver over the Win32 backend: windows and controls found by
// their forms' names, played with SendInput as a person's mouse and keys
// come, through the system, so that a disabled or busy window keeps them
// from its controls.

#include "runtime/window/win32/windows_api.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "runtime/text/utf8.h"
#include "runtime/text/wide_text.h"
#include "runtime/window/text_boundary.h"
#include "runtime/window/win32/clipboard.h"
#include "runtime/window/win32/form_window.h"
#include "runtime/window/win32/message_box_window.h"
#include "runtime/window/win32/win32_backend.h"
#include "window_driver.h"

namespace kavoro {

namespace {

// Ends the backend with the tests, while the process is whole.
class BackendEnvironment : public testing::Environment {
 public:
  // Made on the first call and kept until TearDown, which gtest runs once after the last test.
  WindowBackend& Backend() {
    if (!backend_) backend_ = MakeWin32Backend();
    return *backend_;
  }
  void TearDown() override { backend_.reset(); }

 private:
  std::unique_ptr<WindowBackend> backend_;
};

// Set once by TestBackend and handed to gtest, which owns it from then on.
BackendEnvironment* environment = nullptr;

// The thread's messages handled until none is left; a quit message stays
// for the loop it belongs to.
void HandleQueuedMessages() {
  MSG message;
  // With no window and no filter, PeekMessageW takes every message of this thread, posted ones and
  // input alike.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Taking WM_QUIT out of the queue removes it, so it is posted again with its exit code and
      // this loop stops instead of handling it.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Input handed to the system, which queues it for the thread at once.
void Inject(std::vector<INPUT> inputs) { SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)); }

// The same, then handled as the backend's loop would.
void Send(std::vector<INPUT> inputs) {
  Inject(std::move(inputs));
  // Three rounds, because handling one message can post others, such as the WM_CHAR that
  // TranslateMessage posts for a key. The next round handles those.
  for (int round = 0; round < 3; ++round) HandleQueuedMessages();
}

INPUT KeyInput(WORD key, bool up, bool extended = false) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  // extended sets KEYEVENTF_EXTENDEDKEY, which is how the keypad's Enter is told apart from the
  // main one.
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

INPUT MouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

// The modifiers' keys down, the inputs, and the keys up again. A key tapped
// while Alt is down keeps Alt's release from opening the system menu.
std::vector<INPUT> WithModifiers(int modifiers, std::vector<INPUT> inputs) {
  std::vector<INPUT> all;
  // Pressed in the order Ctrl, Shift, Alt, and released below in the reverse order.
  const std::pair<int, WORD> keys[] = {{kCtrl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
  for (const auto& [bit, key] : keys) {
    if (modifiers & bit) all.push_back(KeyInput(key, false));
  }
  all.insert(all.end(), inputs.begin(), inputs.end());
  if (modifiers & kAlt) {
    all.push_back(KeyInput(VK_NONAME, false));
    all.push_back(KeyInput(VK_NONAME, true));
  }
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
    if (modifiers & it->first) all.push_back(KeyInput(it->second, true));
  }
  return all;
}

// The cursor is put in place exactly; absolute input coordinates are
// rounded to the system's 65536ths of the screen.
std::vector<INPUT> ClickAt(POINT at, int clicks = 1) {
  // Only the cursor moves here. The mouse inputs carry no coordinates, so they land where the
  // cursor is. Two clicks give two press and release pairs in one batch.
  SetCursorPos(at.x, at.y);
  std::vector<INPUT> inputs;
  for (int i = 0; i < clicks; ++i) {
    inputs.push_back(MouseInput(MOUSEEVENTF_LEFTDOWN));
    inputs.push_back(MouseInput(MOUSEEVENTF_LEFTUP));
  }
  return inputs;
}

POINT CentreOf(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  // The middle of the window rectangle on the screen, border included.
  return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

std::wstring WindowText(HWND window) {
  // One extra unit for the null, then cut to the count copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  // Only the top-level windows of the calling thread. The capture-free lambda converts to the
  // callback, and the vector travels through LPARAM.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND ShownMessageBoxHandle() {
  for (HWND window : ThreadWindows()) {
    // The first visible window of this thread that the backend knows as a message box, or null.
    if (IsWindowVisible(window) && MessageBoxWindow::FromHandle(window)) return window;
  }
  return nullptr;
}

// Maps a caption back to the choice whose ButtonText is that caption. Throws std::logic_error for
// a caption no choice has.
MessageButton ButtonOfCaption(std::wstring_view caption) {
  for (MessageButton button : {MessageButton::Ok, MessageButton::Cancel, MessageButton::Abort, MessageButton::Retry,
                               MessageButton::Ignore, MessageButton::Yes, MessageButton::No}) {
    if (ButtonText(button) == caption) return button;
  }
  throw std::logic_error("a button no choice names");
}

std::vector<HWND> ButtonsOf(HWND box) {
  std::vector<HWND> buttons;
  // Buttons in Z order; LookAtMessageBox pairs each one with the choice read from its caption in
  // the same order.
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t windowClass[16] = {};
    GetClassNameW(child, windowClass, 16);
    if (lstrcmpiW(windowClass, L"Button") == 0) buttons.push_back(child);
  }
  return buttons;
}

constexpr wchar_t kHelperClass[] = L"KavoroTestDriver";
constexpr wchar_t kOtherClass[] = L"KavoroTestOtherWindow";

class Win32WindowDriver final : public WindowDriver {
 public:
  explicit Win32WindowDriver(std::string window) : windowName_(std::move(window)) {
    // RegisterClassExW's result is not checked, so a class registered by an earlier driver still
    // lets the window be made.
    WNDCLASSEXW helperClass{};
    helperClass.cbSize = sizeof(helperClass);
    helperClass.lpfnWndProc = HelperProc;
    helperClass.hInstance = GetModuleHandleW(nullptr);
    helperClass.lpszClassName = kHelperClass;
    RegisterClassExW(&helperClass);
    // HWND_MESSAGE gives a message-only window that is never shown and only receives the timer
    // that watches for message boxes. Its user data points at this driver for HelperProc.
    helper_ = CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr);
    SetWindowLongPtrW(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~Win32WindowDriver() override {
    DestroyWindow(helper_);
    // The window made by ActivateAnotherWindow, if any, goes with the driver.
    if (other_) DestroyWindow(other_);
  }

  // Checks the condition, then waits until input or a message arrives or 50 ms pass, handles what
  // came, and checks again. The condition is checked before the deadline, so one already true
  // returns true even with a zero timeout.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 50)),
                                QS_ALLINPUT);
      HandleQueuedMessages();
    }
    return true;
  }

  void HandlePendingEvents() override {
    for (int round = 0; round < 3; ++round) HandleQueuedMessages();
  }

  // Goes through the system at the control's centre, so a disabled or covered window does not
  // receive it.
  void Click(std::string_view control) override { Send(ClickAt(CentreOf(Control(control)))); }

  void Press(std::string_view control, int x, int y, int modifiers) override {
    Send(WithModifiers(modifiers, ClickAt(At(control, x, y))));
  }

  void DoubleClick(std::string_view control, int x, int y) override { Send(ClickAt(At(control, x, y), 2)); }

  // The control name is not used: keys go to whatever has the focus.
  void PressKey(std::string_view, Key key, int modifiers) override {
    WORD code = VK_RETURN;
    bool extended = false;
    switch (key) {
      case Key::Enter: code = VK_RETURN; break;
      case Key::KeypadEnter: code = VK_RETURN; extended = true; break;
      case Key::Tab: code = VK_TAB; break;
      case Key::Escape: code = VK_ESCAPE; break;
      case Key::Space: code = VK_SPACE; break;
      case Key::F1: code = VK_F1; break;
      case Key::F5: code = VK_F5; break;
      case Key::F6: code = VK_F6; break;
    }
    Send(WithModifiers(modifiers, {KeyInput(code, false, extended), KeyInput(code, true, extended)}));
  }

  // Straight to the control, focused or not, as a toolkit's test clicks
  // keys into a widget; through the control's own handling, busy included.
  void Type(std::string_view control, std::string_view utf8) override {
    const HWND target = Control(control);
    for (const wchar_t unit : WideFromUtf8(utf8)) {
      if (unit == L'\n') {
        PostMessageW(target, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC0000001);
        continue;
      }
      PostMessageW(target, WM_CHAR, unit, 1);
    }
    for (int round = 0; round < 3; ++round) HandleQueuedMessages();
  }

  void Paste(std::string_view control, std::string_view utf8) override {
    // Replaces the control's whole text, not its selection. A multi-line box gets CR LF, the form
    // in which it breaks lines.
    SetWindowTextW(Control(control), WideFromUtf8(IsMultiLine(control) ? LfToCrLf(utf8) : std::string(utf8)).c_str());
    HandlePendingEvents();
  }

  void Focus(std::string_view control) override {
    SetFocus(Control(control));
    HandlePendingEvents();
  }

  // What the control shows; a label's whole text.
  std::string Text(std::string_view control) override {
    const auto [window, index] = Find(control);
    if (window->Plan().controls[index].form->kind == ControlKind::Label) return window->Text(index);
    if (window->Plan().controls[index].form->kind == ControlKind::PushButton) return window->Text(index);
    return CrLfToLf(Utf8FromWide(WindowText(window->ControlHandle(index))));
  }

  std::string SelectedText(std::string_view control) override {
    HWND box = Control(control);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring text = WindowText(box);
    // EM_GETSEL gives UTF-16 offsets. An empty selection, or one running past the text, gives an
    // empty string.
    if (end <= start || end > text.size()) return {};
    return CrLfToLf(Utf8FromWide(std::wstring_view(text).substr(start, end - start)));
  }

  bool IsEnabled(std::string_view control) override { return IsWindowEnabled(Control(control)) != FALSE; }

  // Reads the WS_VISIBLE bit itself, so a control hidden only by a hidden parent still counts as
  // visible.
  bool IsVisible(std::string_view control) override {
    return (GetWindowLongPtrW(Control(control), GWL_STYLE) & WS_VISIBLE) != 0;
  }

  std::optional<int> Progress(std::string_view control) override {
    HWND bar = Control(control);
    // A marquee bar has no position, so it reports none.
    if (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) return std::nullopt;
    return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  }

  std::optional<PictureFrame> ShownFrame(std::string_view control) override {
    const auto [window, index] = Find(control);
    return window->ShownFrame(index);
  }

  // The plan keeps names in GBK, so they are converted for the tests. A focus outside the form's
  // controls, or none at all, gives nullopt.
  std::optional<std::string> Focused() override {
    HWND focus = GetFocus();
    Win32FormWindow* window = Window();
    for (std::size_t i = 0; focus && i < window->Plan().controls.size(); ++i) {
      if (window->ControlHandle(i) == focus) return Utf8FromGbk(window->Plan().controls[i].form->name);
    }
    return std::nullopt;
  }

  // The client area as the screen shows it, once every paint waiting is
  // done.
  PictureFrame Grab() override {
    HWND window = Window()->Handle();
    // RDW_UPDATENOW paints now whatever waits to be painted, children included, so the copy is of
    // the current drawing.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(window, &client);
    PictureFrame frame{client.right, client.bottom, {}, 0};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = frame.width;
    // A negative height makes the DIB top-down, so row 0 is the top and a pixel sits at y * width
    // + x.
    info.bmiHeader.biHeight = -frame.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC shown = GetDC(window);
    HDC copy = CreateCompatibleDC(shown);
    HBITMAP bitmap = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, frame.width, frame.height, shown, 0, 0, SRCCOPY);
    // GdiFlush makes sure BitBlt's pixels are in the DIB's memory before they are read.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    frame.pixels.assign(pixels, pixels + static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    // The top byte is set to 0xFF, so each pixel reads as opaque 0xAARRGGBB.
    for (std::uint32_t& pixel : frame.pixels) pixel |= 0xFF000000;
    SelectObject(copy, previous);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(window, shown);
    return frame;
  }

  bool IsOpen() override { return FindWindowOfName() != nullptr; }
  // Active as the form runtime has heard.
  bool IsActive() override { return Window()->IsActive(); }

  // The cursor, brought over the window, as it shows there.
  bool IsBusy() override {
    // Moves the real cursor just inside the client area's corner and lets the window set its
    // cursor in answer. The window counts as busy when that cursor is the system's wait cursor.
    Win32FormWindow* window = FindWindowOfName();
    if (!window) return false;
    POINT corner{1, 1};
    ClientToScreen(window->Handle(), &corner);
    SetCursorPos(corner.x, corner.y);
    HandlePendingEvents();
    return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
  }

  bool Activate() override {
    SetForegroundWindow(Window()->Handle());
    // Succeeds only once the form runtime reports the window active, within ten seconds.
    return WaitFor([&] { return IsActive(); }, std::chrono::seconds(10));
  }

  bool ActivateAnotherWindow() override {
    // Made once and reused by later calls; DefWindowProcW alone handles its messages.
    if (!other_) {
      WNDCLASSEXW otherClass{};
      otherClass.cbSize = sizeof(otherClass);
      otherClass.lpfnWndProc = DefWindowProcW;
      otherClass.hInstance = GetModuleHandleW(nullptr);
      otherClass.lpszClassName = kOtherClass;
      RegisterClassExW(&otherClass);
      other_ = CreateWindowExW(0, kOtherClass, L"other", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ShowWindow(other_, SW_SHOW);
    SetForegroundWindow(other_);
    return WaitFor([&] { return GetActiveWindow() == other_; }, std::chrono::seconds(10));
  }

  void Close() override {
    // SC_CLOSE as the close box sends it, so the form's own close handling runs.
    SendMessageW(Window()->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    HandlePendingEvents();
  }

  void WhenMessageBoxShows(std::function<MessageBoxAction(const ShownMessageBox& box)> look) override {
    look_ = std::move(look);
    // Timer 1 on the helper polls every 5 ms. The message box's own loop dispatches WM_TIMER, so
    // the look runs while ShowMessageBox has not yet returned.
    SetTimer(helper_, 1, 5, nullptr);
  }

  bool IsMessageBoxShown() override { return ShownMessageBoxHandle() != nullptr; }

  // An empty string when ClipboardText gives no text.
  std::string Clipboard() override { return ClipboardText(helper_).value_or(""); }

  void ClearClipboard() override {
    // When the clipboard cannot be opened, nothing is cleared.
    if (OpenClipboard(helper_)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }

 private:
  static LRESULT CALLBACK HelperProc(HWND helper, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32WindowDriver*>(GetWindowLongPtrW(helper, GWLP_USERDATA));
    // self is null for messages that arrive before the constructor sets the user data, such as
    // those during CreateWindowExW.
    if (message == WM_TIMER && self) {
      self->LookAtMessageBox();
      return 0;
    }
    return DefWindowProcW(helper, message, wParam, lParam);
  }

  // Once a box shows: it is seen, then closed as the look says, by input
  // that the box's own loop takes. The look may wait for the next box.
  void LookAtMessageBox() {
    HWND handle = ShownMessageBoxHandle();
    // Until a box shows and a look is set, the timer keeps firing and this returns.
    if (!handle || !look_) return;
    // The timer stops and the look is taken out before it is called, so each look answers one box.
    // A look that calls WhenMessageBoxShows sets the next look and starts the timer again.
    KillTimer(helper_, 1);
    MessageBoxWindow* box = MessageBoxWindow::FromHandle(handle);
    // The caption comes from the box's window text, the text from the box's whole text rather than
    // its cut shown part, and the box's icon.
    ShownMessageBox shown{Utf8FromWide(WindowText(handle)), box->WholeText(), box->Plan().icon, {}};
    const std::vector<HWND> buttons = ButtonsOf(handle);
    for (HWND button : buttons) shown.buttons.push_back(ButtonOfCaption(WindowText(button)));
    const auto look = std::exchange(look_, nullptr);
    const MessageBoxAction action = look(shown);
    switch (action.kind) {
      case MessageBoxAction::Kind::Press:
        for (std::size_t i = 0; i < buttons.size(); ++i) {
          // Clicks, through the system, each button whose choice matches; a choice the box lacks
          // clicks nothing.
          if (shown.buttons[i] == action.button) Inject(ClickAt(CentreOf(buttons[i])));
        }
        break;
      case MessageBoxAction::Kind::Enter:
        // Inject only queues the keys. The box's loop handles them after this timer message
        // returns.
        Inject({KeyInput(VK_RETURN, false), KeyInput(VK_RETURN, true)});
        break;
      case MessageBoxAction::Kind::Escape:
        Inject({KeyInput(VK_ESCAPE, false), KeyInput(VK_ESCAPE, true)});
        break;
      case MessageBoxAction::Kind::CloseBox:
        // Sent straight to the box, not as input.
        SendMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }

  Win32FormWindow* FindWindowOfName() const {
    for (HWND handle : ThreadWindows()) {
      Win32FormWindow* window = Win32FormWindow::FromHandle(handle);
      // Compares the form's name in UTF-8, among the visible windows of this thread only.
      if (window && IsWindowVisible(handle) && Utf8FromGbk(window->Plan().form->name) == windowName_) return window;
    }
    return nullptr;
  }

  Win32FormWindow* Window() const {
    Win32FormWindow* window = FindWindowOfName();
    if (!window) throw std::logic_error("no open window " + windowName_);
    return window;
  }

  // Gives the first control with the name, or throws std::logic_error when the form has none.
  std::pair<Win32FormWindow*, std::size_t> Find(std::string_view control) const {
    Win32FormWindow* window = Window();
    const auto& controls = window->Plan().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (Utf8FromGbk(controls[i].form->name) == control) return {window, i};
    }
    throw std::logic_error("no control " + std::string(control));
  }

  HWND Control(std::string_view control) const {
    const auto [window, index] = Find(control);
    return window->ControlHandle(index);
  }

  bool IsMultiLine(std::string_view control) const {
    const auto [window, index] = Find(control);
    return window->Plan().controls[index].form->multiLine;
  }

  // A point of the control, counted from its outer corner in the form's
  // pixels, on the screen.
  POINT At(std::string_view control, int x, int y) const {
    const auto [window, index] = Find(control);
    RECT place{};
    GetWindowRect(window->ControlHandle(index), &place);
    const auto dpi = static_cast<int>(window->Dpi());
    // Form pixels scale by the window's DPI over 96. At 144 DPI, (10, 4) from the corner lands 15
    // and 6 screen pixels in.
    return {place.left + MulDiv(x, dpi, USER_DEFAULT_SCREEN_DPI), place.top + MulDiv(y, dpi, USER_DEFAULT_SCREEN_DPI)};
  }

  std::string windowName_;
  HWND helper_ = nullptr;
  HWND other_ = nullptr;
  // The answer waiting for the next message box; empty once used.
  std::function<MessageBoxAction(const ShownMessageBox& box)> look_;
};

}  // namespace

// One backend for the whole test program, made together with the environment on the first call.
WindowBackend& TestBackend() {
  if (!environment) {
    environment = new BackendEnvironment;
    testing::AddGlobalTestEnvironment(environment);
  }
  return environment->Backend();
}

std::unique_ptr<WindowDriver> DriveWindow(std::string_view windowName) {
  return std::make_unique<Win32WindowDriver>(std::string(windowName));
}

// Through the system's own code page 936 converter.
std::string Gbk(std::string_view utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  // Returns at once for empty input, since WideCharToMultiByte fails on an empty source.
  if (wide.empty()) return {};
  // The first call sizes the output and the second writes it. Characters code page 936 lacks
  // become its default character.
  const int size = WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string gbk(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), gbk.data(), size, nullptr, nullptr);
  return gbk;
}

}  // namespace kavoro

#pragma once
// A modal message box of the plan: the icon, the text and a row of buttons.
// The system's MessageBoxW would name its buttons in the system's language
// and copy only what it shows; this box says 确定, 取消 ... whatever the
// system's language, lays a text taller than the screen out with a scroll
// bar, and Ctrl+C copies the whole text.

#include "runtime/window/win32/windows_api.h"

#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/backend.h"
#include "runtime/window/win32/gdi_handles.h"

namespace kavoro {

class MessageBoxWindow {
 public:
  MessageBoxWindow(const MessageBoxPlan& plan, std::wstring face, HINSTANCE instance);
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  // Shows the box and keeps every other window of the thread from input
  // until it closes; the window that was active becomes active again. The
  // answer of the choice that closed it. A quit message ends it too, with
  // the answer of Esc, else of the default choice, and stays queued for the
  // loop outside.
  int Run();

  // For a test driver: the box behind a handle (none for any other window),
  // its plan, and its whole text.
  static MessageBoxWindow* FromHandle(HWND window);
  const MessageBoxPlan& Plan() const { return plan_; }
  std::string WholeText() const;

 private:
  static INT_PTR CALLBACK DialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void PlaceAbove(HWND owner, int width, int height);
  void OnCommand(int id);
  void PaintIcon();
  void CopyText() const;

  const MessageBoxPlan& plan_;
  const std::wstring face_;
  HINSTANCE instance_;
  HWND box_ = nullptr;
  HWND owner_ = nullptr;
  HWND text_ = nullptr;
  bool textScrolls_ = false;
  std::vector<HWND> buttons_;
  FontHandle font_;
  HICON icon_ = nullptr;
  RECT iconPlace_{};
  int answer_ = 0;
  bool done_ = false;
};

// What a choice's button says.
std::wstring_view ButtonText(MessageButton button);

}  // namespace kavoro

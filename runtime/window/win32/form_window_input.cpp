// How a form window's controls take the keyboard and the mouse: the form's
// TAB chain, Enter and the function keys, presses with their place, the
// focus reported, and nothing at all while the window is busy.

#include "runtime/window/win32/form_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "runtime/window/focus_rule.h"
#include "runtime/window/win32/clipboard.h"
#include "runtime/window/win32/form_controls.h"

namespace kavoro {

namespace {

}  // namespace

// What a busy window and its controls drop: keys, characters, the mouse's
// buttons, moves and wheels, and what the clipboard and a context menu
// would do. The system keys (Alt+F4, Alt+Space) still close and move it.
bool Win32FormWindow::IsUserInput(UINT message) {
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return true;
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_UNICHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_CHAR:
    case WM_CONTEXTMENU:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      return true;
    default:
      return false;
  }
}

namespace {

// Characters an edit box must not type: TAB (it moves the focus), Esc,
// Ctrl+A (it selects all), and line breaks in a single line.
bool DropsCharacter(const ControlForm& form, WPARAM character) {
  switch (character) {
    case L'\t':
    case 0x1B:
    case 0x01:
      return true;
    case L'\r':
    case L'\n':
      return !form.multiLine;
    default:
      return false;
  }
}

bool IsDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

LRESULT CALLBACK Win32FormWindow::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR window) {
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(control, ControlProc, id);
    return DefSubclassProc(control, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<Win32FormWindow*>(window);
  return self->ControlMessage(static_cast<std::size_t>(static_cast<int>(id) - ControlId(0)), control, message, wParam,
                              lParam);
}

LRESULT Win32FormWindow::ControlMessage(std::size_t control, HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  const ControlForm& form = FormOf(control);
  if (busy_ && IsUserInput(message)) return 0;
  switch (message) {
    case WM_MOUSEACTIVATE:
      // The press that activates the window keeps the focus on its control,
      // not on the one the activation would choose.
      if (!active_ && HIWORD(lParam) == WM_LBUTTONDOWN && TakesFocus(form.kind)) {
        if (WindowEvents* events = Events()) events->PressedWhileInactive(control);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // each press of a double click counts
      if (form.kind == ControlKind::Label || form.kind == ControlKind::PictureBox) ReportPress(control, wParam, lParam);
      break;
    case WM_SETFOCUS: {
      const LRESULT result = DefSubclassProc(handle, message, wParam, lParam);
      focused_ = control;
      if (form.kind == ControlKind::EditBox) {
        if (WindowEvents* events = Events()) events->GotFocus(control);
      }
      return result;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HandleKey(control, wParam, lParam)) return 0;
      break;
    case WM_CHAR:
      if (form.kind == ControlKind::EditBox && DropsCharacter(form, wParam)) return 0;
      break;
    case WM_COPY:
      if (CopyWholeCut(control)) return 0;
      break;
    default:
      break;
  }
  return DefSubclassProc(handle, message, wParam, lParam);
}

// A press on an edit box's border or around its single line is a press on
// the box: the window's client area there is the box's.
std::optional<std::size_t> Win32FormWindow::EditBoxAround(POINT point) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const RECT frame = FrameOf(i);
    if (FormOf(i).kind == ControlKind::EditBox && CanFocus(i) && PtInRect(&frame, point)) return i;
  }
  return std::nullopt;
}

void Win32FormWindow::PressAroundEditText(LPARAM at) {
  if (const auto box = EditBoxAround(POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)}); box && active_) {
    SetFocus(slots_[*box].handle);
  }
}

void Win32FormWindow::PressAroundEditTextWhileInactive() {
  const DWORD at = GetMessagePos();
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  ScreenToClient(window_, &point);
  WindowEvents* events = Events();
  if (const auto box = EditBoxAround(point); box && events) events->PressedWhileInactive(*box);
}

// True when the key was the form's to take.
bool Win32FormWindow::HandleKey(std::optional<std::size_t> control, WPARAM key, LPARAM lParam) {
  if (busy_) return false;
  const bool ctrl = IsDown(VK_CONTROL);
  const bool shift = IsDown(VK_SHIFT);
  const bool alt = (lParam & (1 << 29)) != 0;
  if (key >= VK_F1 && key <= VK_F12) {
    if (ctrl || shift || alt) return false;
    WindowEvents* events = Events();
    return events && events->FunctionKeyPressed(static_cast<int>(key - VK_F1) + 1);
  }
  if (!control) return false;
  const ControlForm& form = FormOf(*control);
  if (key == VK_TAB && !ctrl && !alt && TakesFocus(form.kind)) {
    FocusAlongChain(*control, shift ? -1 : 1);
    return true;
  }
  if (key == VK_RETURN && !ctrl && !shift && !alt) {
    WindowEvents* events = Events();
    if (form.kind == ControlKind::EditBox && !form.multiLine) {
      if (events) events->EnterPressed(*control);
      return true;
    }
    if (form.kind == ControlKind::PushButton) {
      if (events) events->Clicked(*control);
      return true;
    }
  }
  if (key == 'A' && ctrl && !shift && !alt && form.kind == ControlKind::EditBox) {
    SendMessageW(slots_[*control].handle, EM_SETSEL, 0, -1);
    return true;
  }
  return false;
}

// At the place in the form's pixels, inside any border; 1 Ctrl, 2 Shift,
// 4 Alt.
void Win32FormWindow::ReportPress(std::size_t control, WPARAM keys, LPARAM at) {
  WindowEvents* events = Events();
  if (!events) return;
  const int state = ((keys & MK_CONTROL) ? 1 : 0) | ((keys & MK_SHIFT) ? 2 : 0) | (IsDown(VK_MENU) ? 4 : 0);
  events->LeftButtonPressed(control, MulDiv(GET_X_LPARAM(at), USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi_)),
                            MulDiv(GET_Y_LPARAM(at), USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi_)), state);
}

bool Win32FormWindow::CanFocus(std::size_t control) const {
  HWND handle = slots_[control].handle;
  return IsWindowEnabled(handle) && (GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE);
}

// Where the window is active the control takes the focus now; otherwise it
// is the control the window's focus is on, until the activation decides.
void Win32FormWindow::FocusControl(std::size_t control, bool selectAll) {
  HWND handle = slots_[control].handle;
  if (selectAll) SendMessageW(handle, EM_SETSEL, 0, -1);
  if (active_) {
    SetFocus(handle);
  } else {
    focused_ = control;
  }
}

// The next TAB stop that can take the focus, either way round; a single
// line box reached so has its text selected, as dialogs do.
bool Win32FormWindow::FocusAlongChain(std::size_t from, int step) {
  const std::vector<std::size_t>& chain = plan_.tabChain;
  const std::size_t count = chain.size();
  if (count == 0) return false;
  const auto at = std::find(chain.begin(), chain.end(), from);
  const std::size_t start =
      at != chain.end() ? static_cast<std::size_t>(at - chain.begin()) : (step > 0 ? count - 1 : 0);
  for (std::size_t k = 1; k <= count; ++k) {
    const std::size_t next = chain[(start + count + static_cast<std::size_t>(step) * k % count) % count];
    if (next == from || !CanFocus(next)) continue;
    const ControlForm& form = FormOf(next);
    FocusControl(next, form.kind == ControlKind::EditBox && !form.multiLine);
    return true;
  }
  return false;
}

// A control that is disabled or hidden while it has the focus hands it down
// the TAB chain, or to the window when no other control can take it.
void Win32FormWindow::MoveFocusAwayFrom(std::size_t control) {
  if (focused_ != control) return;
  if (FocusAlongChain(control, 1)) return;
  focused_.reset();
  if (active_) SetFocus(window_);
}

// Copying all of a box that shows the start of a long text copies the
// whole text.
bool Win32FormWindow::CopyWholeCut(std::size_t control) {
  const Slot& slot = slots_[control];
  if (!slot.cutWhole) return false;
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(slot.handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start != 0 || end != static_cast<DWORD>(GetWindowTextLengthW(slot.handle))) return false;
  PutOnClipboard(slot.handle, *slot.cutWhole);
  return true;
}

}  // namespace kavoro

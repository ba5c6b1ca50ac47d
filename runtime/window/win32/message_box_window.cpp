/*
 * Shows a message box as a dialog made from a template with no controls, then runs its own message
 * loop until a button or Esc sets an answer. Run first disables the thread's visible, enabled
 * windows and then creates the dialog. WM_INITDIALOG ties the dialog to this object and calls
 * Build. Build measures the wrapped text, makes a label or a scrolling read-only box, a row of
 * equal-width buttons and an icon that WM_PAINT draws, then sizes and centres the box. Afterwards
 * Run re-enables those windows and reactivates the previous window.
 */
#include "runtime/window/win32/message_box_window.h"

#include <algorithm>

#include "runtime/text/wide_text.h"
#include "runtime/window/text_boundary.h"
#include "runtime/window/win32/clipboard.h"
#include "runtime/window/win32/dpi_scale.h"

namespace kavoro {

namespace {

// Button i has id 100 + i, and OnCommand subtracts it back; id 102 is choice 2. Starting at 100
// keeps button ids apart from IDOK, IDCANCEL and the text's id.
constexpr int kTextId = 10;
constexpr int kFirstButtonId = 100;
// Build reuses this style when it turns the client size into the outer size, so the two must
// agree.
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// A dialog with no controls of its own: the box places its controls itself,
// in pixels at its monitor's DPI.
struct EmptyDialog {
  DLGTEMPLATE header;
  WORD menu;
  WORD windowClass;
  WORD title;
};

// None gives no icon, so the text starts at the left margin.
const wchar_t* SystemIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return IDI_HAND;
    case MessageIcon::Question: return IDI_QUESTION;
    case MessageIcon::Exclamation: return IDI_EXCLAMATION;
    case MessageIcon::Information: return IDI_ASTERISK;
    case MessageIcon::None: break;
  }
  return nullptr;
}

// None beeps with MB_OK, the default sound.
UINT Sound(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Stop: return MB_ICONHAND;
    case MessageIcon::Question: return MB_ICONQUESTION;
    case MessageIcon::Exclamation: return MB_ICONEXCLAMATION;
    case MessageIcon::Information: return MB_ICONASTERISK;
    case MessageIcon::None: break;
  }
  return MB_OK;
}

// Only windows this callback disabled are recorded, so Run re-enables those and leaves windows
// that were already hidden or disabled as they were. Returning TRUE continues the enumeration.
BOOL CALLBACK DisableIfUsable(HWND window, LPARAM disabled) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(disabled)->push_back(window);
  }
  return TRUE;
}

// Ctrl+C or Ctrl+Insert. Run checks for it before IsDialogMessageW, which would otherwise hand the
// key to the focused control.
bool IsCopyKey(const MSG& message) {
  return message.message == WM_KEYDOWN && (message.wParam == 'C' || message.wParam == VK_INSERT) &&
         GetKeyState(VK_CONTROL) < 0;
}

std::wstring WindowText(HWND window) {
  // One extra unit leaves room for the terminator. The string is then cut to the count actually
  // copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

std::wstring_view ButtonText(MessageButton button) {
  switch (button) {
    case MessageButton::Ok: return L"确定";
    case MessageButton::Cancel: return L"取消";
    case MessageButton::Abort: return L"中止";
    case MessageButton::Retry: return L"重试";
    case MessageButton::Ignore: return L"忽略";
    case MessageButton::Yes: return L"是";
    case MessageButton::No: return L"否";
  }
  // Reached only for a value outside the enumeration; it gives the same text as Ok.
  return L"确定";
}

MessageBoxWindow::MessageBoxWindow(const MessageBoxPlan& plan, std::wstring face, HINSTANCE instance)
    : plan_(plan), face_(std::move(face)), instance_(instance) {
  // This answer stands if the loop ends without a command, on WM_QUIT or an error. at() throws
  // when defaultChoice is out of range.
  answer_ = plan_.escapeAnswer.value_or(plan_.choices.at(plan_.defaultChoice).answer);
}

int MessageBoxWindow::Run() {
  HWND previous = GetActiveWindow();
  owner_ = previous && IsWindowVisible(previous) ? previous : nullptr;
  std::vector<HWND> disabled;
  // Disabling happens before the box exists, so the box is never among the windows disabled.
  EnumThreadWindows(GetCurrentThreadId(), DisableIfUsable, reinterpret_cast<LPARAM>(&disabled));
  EmptyDialog dialog{};
  dialog.header.style = kBoxStyle;
  // box_ is set in WM_INITDIALOG. If creation fails it stays null, the loop is skipped and the
  // initial answer is returned.
  CreateDialogIndirectParamW(instance_, &dialog.header, owner_, DialogProc, reinterpret_cast<LPARAM>(this));
  if (box_) {
    ShowWindow(box_, SW_SHOW);
    SetForegroundWindow(box_);
    // With lParam TRUE, wParam is the control to focus. This puts the focus on the default
    // choice's button.
    SendMessageW(box_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(buttons_.at(plan_.defaultChoice)), TRUE);
    MessageBeep(Sound(plan_.icon));
    MSG message;
    while (!done_) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // The quit message is posted again, so the caller's own loop also sees it and ends.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (got < 0) break;
      if (IsCopyKey(message) && (message.hwnd == box_ || IsChild(box_, message.hwnd))) {
        CopyText();
        continue;
      }
      if (!IsDialogMessageW(box_, &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  // Enabled again first, so that the system hands the activation back when
  // the box goes.
  for (HWND window : disabled) EnableWindow(window, TRUE);
  if (box_) DestroyWindow(box_);
  box_ = nullptr;
  // The previous window may have been destroyed or hidden while the box ran.
  if (previous && IsWindow(previous) && IsWindowVisible(previous) && GetActiveWindow() != previous) {
    SetActiveWindow(previous);
  }
  return answer_;
}

MessageBoxWindow* MessageBoxWindow::FromHandle(HWND window) {
  // Any window whose dialog procedure is not this one's yields null.
  if (!window || reinterpret_cast<DLGPROC>(GetWindowLongPtrW(window, DWLP_DLGPROC)) != DialogProc) return nullptr;
  return reinterpret_cast<MessageBoxWindow*>(GetWindowLongPtrW(window, DWLP_USER));
}

std::string MessageBoxWindow::WholeText() const { return plan_.whole ? plan_.whole() : plan_.shown; }

INT_PTR CALLBACK MessageBoxWindow::DialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer is stored before Build runs. Messages that arrive earlier find none and get
    // default handling.
    SetWindowLongPtrW(box, DWLP_USER, lParam);
    auto* self = reinterpret_cast<MessageBoxWindow*>(lParam);
    self->box_ = box;
    self->Build();
    return FALSE;  // the focus is given once the box shows
  }
  auto* self = reinterpret_cast<MessageBoxWindow*>(GetWindowLongPtrW(box, DWLP_USER));
  if (!self) return FALSE;
  switch (message) {
    case WM_COMMAND:
      self->OnCommand(LOWORD(wParam));
      return TRUE;
    // A read-only edit box sends this message too, so both forms of the text get the face colour
    // as background.
    case WM_CTLCOLORSTATIC: {
      auto* dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_3DFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_3DFACE));
    }
    case WM_PAINT:
      self->PaintIcon();
      return TRUE;
    default:
      return FALSE;
  }
}

void MessageBoxWindow::Build() {
  const UINT dpi = GetDpiForWindow(box_);
  const auto scaled = [dpi](int pixels) { return ScaleToDpi(pixels, dpi); };
  SetWindowTextW(box_, WideFromUtf8(plan_.title).c_str());
  font_.reset(CreateFontW(-scaled(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face_.c_str()));

  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  // The box appears on the owner's monitor, or else on its own.
  GetMonitorInfoW(MonitorFromWindow(owner_ ? owner_ : box_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const int workWidth = monitor.rcWork.right - monitor.rcWork.left;
  const int workHeight = monitor.rcWork.bottom - monitor.rcWork.top;

  const int margin = scaled(12);
  const int gap = scaled(6);
  const int iconSide = GetSystemMetricsForDpi(SM_CXICON, dpi);
  if (const wchar_t* icon = SystemIcon(plan_.icon)) {
    icon_ = static_cast<HICON>(LoadImageW(nullptr, icon, IMAGE_ICON, iconSide, iconSide, LR_SHARED));
  }
  const int textLeft = margin + (icon_ ? iconSide + margin : 0);

  // The text as it wraps at three fifths of the screen at most.
  const std::wstring shown = WideFromUtf8(LfToCrLf(plan_.shown));
  // For example, a work area 1920 pixels wide allows at most 1152 pixels, and never less than the
  // scaled 200.
  const int widest = std::max(workWidth * 3 / 5, scaled(200));
  HDC dc = GetDC(box_);
  const HGDIOBJ previousFont = SelectObject(dc, font_.get());
  // With DT_CALCRECT, DrawTextW draws nothing; it sets right and bottom to the size the wrapped
  // text needs within widest.
  RECT needed{0, 0, widest, 0};
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
            DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // Every button gets one width: the scaled 75, or the widest label plus a scaled 16 if that is
  // more.
  int buttonWidth = scaled(75);
  for (const MessageBoxPlan::Choice& choice : plan_.choices) {
    const std::wstring_view text = ButtonText(choice.button);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    buttonWidth = std::max<int>(buttonWidth, size.cx + scaled(16));
  }
  SelectObject(dc, previousFont);
  ReleaseDC(box_, dc);

  const int buttonHeight = scaled(23);
  const int buttonCount = static_cast<int>(plan_.choices.size());
  // For example, three buttons 75 wide with a gap of 6 make a row 237 wide.
  const int rowWidth = buttonCount * buttonWidth + (buttonCount - 1) * gap;
  int textWidth = std::clamp<int>(needed.right + scaled(2), scaled(60), widest);
  // An empty text still gets one line's height.
  int textHeight = std::max<int>(needed.bottom, metrics.tmHeight);
  // Room for the caption, the margins and the buttons; a taller text scrolls.
  const int tallest = std::max<int>(workHeight - GetSystemMetricsForDpi(SM_CYCAPTION, dpi) - buttonHeight -
                                        3 * margin - scaled(16),
                                    3 * metrics.tmHeight);
  // The tallest text leaves room for the caption, the buttons and the margins, but never less than
  // three lines.
  textScrolls_ = textHeight > tallest;
  if (textScrolls_) {
    textHeight = tallest;
    // The scroll bar's width is added so the text keeps its wrapping width, within widest.
    textWidth = std::min(textWidth + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi), widest);
  }
  const int bodyHeight = std::max(textHeight, icon_ ? iconSide : 0);
  const int clientWidth = std::max(textLeft + textWidth + margin, rowWidth + 2 * margin);
  const int clientHeight = margin + bodyHeight + margin + buttonHeight + margin;

  // A text that fits is a label, as screen readers expect of a box; one
  // that scrolls is a read-only box of its own.
  const int textTop = margin + (bodyHeight - textHeight) / 2;
  if (textScrolls_) {
    text_ = CreateWindowExW(0, L"EDIT", shown.c_str(),
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, textLeft,
                            textTop, textWidth, textHeight, box_, reinterpret_cast<HMENU>(kTextId), instance_, nullptr);
    // Zero margins line the box's text up as a label's would be.
    SendMessageW(text_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  } else {
    text_ = CreateWindowExW(0, L"STATIC", shown.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
                            textLeft, textTop, textWidth, textHeight, box_, reinterpret_cast<HMENU>(kTextId), instance_,
                            nullptr);
  }
  SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  // The icon is centred vertically in the body.
  iconPlace_ = {margin, margin + (bodyHeight - iconSide) / 2, margin + iconSide, margin + (bodyHeight - iconSide) / 2 + iconSide};

  const int rowLeft = (clientWidth - rowWidth) / 2;
  const int rowTop = margin + bodyHeight + margin;
  for (int i = 0; i < buttonCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    style |= index == plan_.defaultChoice ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // WS_GROUP on the first button starts the group that the buttons share.
    if (i == 0) style |= WS_GROUP;
    HWND button = CreateWindowExW(0, L"BUTTON", std::wstring(ButtonText(plan_.choices[index].button)).c_str(), style,
                                  rowLeft + i * (buttonWidth + gap), rowTop, buttonWidth, buttonHeight, box_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)), instance_, nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    buttons_.push_back(button);
  }
  // With the default id set, Enter answers with the default choice.
  SendMessageW(box_, DM_SETDEFID, static_cast<WPARAM>(kFirstButtonId + static_cast<int>(plan_.defaultChoice)), 0);
  // Without a cancel choice, Esc and the close box do nothing.
  if (!plan_.escapeAnswer) EnableMenuItem(GetSystemMenu(box_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectExForDpi(&outer, kBoxStyle, FALSE, static_cast<DWORD>(GetWindowLongPtrW(box_, GWL_EXSTYLE)), dpi);
  // The client size has now become the outer size at the box's DPI.
  PlaceAbove(owner_, outer.right - outer.left, outer.bottom - outer.top);
}

// Centred on the window it belongs to, else on the screen, and on the
// screen whole.
void MessageBoxWindow::PlaceAbove(HWND owner, int width, int height) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner ? owner : box_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT around = monitor.rcWork;
  if (owner) GetWindowRect(owner, &around);
  const RECT& work = monitor.rcWork;
  // The clamp keeps the box inside the work area, pinned to its left or top when the box is
  // larger. For example, a work area from 0 to 1920, an owner from 100 to 500 and a box 600 wide
  // give 0.
  const int left = std::clamp<int>(around.left + (around.right - around.left - width) / 2, work.left,
                                   std::max<int>(work.left, work.right - width));
  const int top = std::clamp<int>(around.top + (around.bottom - around.top - height) / 2, work.top,
                                  std::max<int>(work.top, work.bottom - height));
  SetWindowPos(box_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MessageBoxWindow::OnCommand(int id) {
  // Esc and the close box both arrive as IDCANCEL. Without an escape answer they change nothing.
  if (id == IDCANCEL) {
    if (!plan_.escapeAnswer) return;
    answer_ = *plan_.escapeAnswer;
    done_ = true;
    return;
  }
  const int choice = id - kFirstButtonId;
  // Other ids are ignored. The edit box's notifications carry id 10, which gives choice −90.
  if (choice < 0 || choice >= static_cast<int>(plan_.choices.size())) return;
  answer_ = plan_.choices[static_cast<std::size_t>(choice)].answer;
  done_ = true;
}

void MessageBoxWindow::PaintIcon() {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint validate the area even when there is no icon.
  HDC dc = BeginPaint(box_, &paint);
  if (icon_) {
    DrawIconEx(dc, iconPlace_.left, iconPlace_.top, icon_, iconPlace_.right - iconPlace_.left,
               iconPlace_.bottom - iconPlace_.top, 0, nullptr, DI_NORMAL);
  }
  EndPaint(box_, &paint);
}

// The selection of a scrolling text, else the whole text, however much of
// it the box shows.
void MessageBoxWindow::CopyText() const {
  if (textScrolls_) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(text_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The offsets are UTF-16 units of the box's text, which has CRLF breaks. The copy converts
    // them back to LF.
    if (end > start) {
      const std::wstring shown = WindowText(text_);
      PutOnClipboard(box_, CrLfToLf(Utf8FromWide(std::wstring_view(shown).substr(start, end - start))));
      return;
    }
  }
  PutOnClipboard(box_, WholeText());
}

}  // namespace kavoro

/*
 * Turns a window plan into a top-level Win32 window with one native child per planned control, and
 * relays what happens there to the form runtime's WindowEvents. Create runs Build, which makes the
 * frame, the controls in plan order, their names, their layout, the centred placement and the
 * icons. Per-control state lives in slots_, indexed like the plan's controls, and IndexOf maps a
 * child handle back to that index. The flags busy_, active_, showing_ and minimised_ decide how
 * input, activation and focus are handled, and a DPI change rebuilds fonts, layout and icons.
 */
#include "runtime/window/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>

#include "runtime/text/utf8.h"
#include "runtime/text/wide_text.h"
#include "runtime/window/classic_frame.h"
#include "runtime/window/text_boundary.h"
#include "runtime/window/win32/accessible_names.h"
#include "runtime/window/win32/dpi_scale.h"
#include "runtime/window/win32/form_controls.h"
#include "runtime/window/win32/label_lines.h"
#include "runtime/window/win32/program_icon.h"

namespace kavoro {

namespace {

// A picture box's timer ID is this base plus its control index, so WM_TIMER maps an ID back to its
// control by subtracting the base.
constexpr UINT_PTR kFirstPictureTimer = 0x4B00;
// Posted to itself when activation arrives while Show is still inside ShowWindow.
constexpr UINT kActivatedWhileShown = WM_APP + 1;

// Used both to create the window and in AdjustWindowRectExForDpi, so the computed client size
// matches the real frame.
DWORD FrameStyle(const WindowForm& form) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (form.minimiseBox) style |= WS_MINIMIZEBOX;
  if (form.maximiseBox) style |= WS_MAXIMIZEBOX;
  return style;
}

std::wstring WindowText(HWND window) {
  // One extra unit holds the terminator; the resize then keeps only the units actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

HICON LoadProgramIcon(HINSTANCE instance, int metric, UINT dpi) {
  const int side = GetSystemMetricsForDpi(metric, dpi);
  // Gives null when the module has no such icon resource, and SetIcons then falls back to the
  // system icon.
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(KAVORO_PROGRAM_ICON), IMAGE_ICON, side, side, 0));
}

}  // namespace

Win32FormWindow::Win32FormWindow(const WindowPlan& plan, WindowEvents& events, const FormWindowContext& context)
    : plan_(plan), events_(events), context_(context) {}

std::unique_ptr<Win32FormWindow> Win32FormWindow::Create(const WindowPlan& plan, WindowEvents& events,
                                                         const FormWindowContext& context, std::string& error) {
  // On failure the partly built window is released with the unique_ptr, so the destructor tears
  // down whatever Build made.
  std::unique_ptr<Win32FormWindow> window(new Win32FormWindow(plan, events, context));
  if (!window->Build(error)) return nullptr;
  return window;
}

bool Win32FormWindow::Build(std::string& error) {
  // Made on the primary monitor, so that it starts at that monitor's DPI.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // Passing this lets WindowProc set window_ during WM_NCCREATE, which is why window_ is checked
  // rather than the return value. The 100 by 100 size is replaced in PlaceCentred.
  CreateWindowExW(0, context_.windowClass, WideFromUtf8(plan_.caption).c_str(), FrameStyle(*plan_.form),
                  monitor.rcMonitor.left, monitor.rcMonitor.top, 100, 100, nullptr, nullptr, context_.instance, this);
  if (!window_) {
    error = "the system made no window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  dpi_ = GetDpiForWindow(window_);
  fonts_ = std::make_unique<WindowFonts>(context_.face, dpi_);
  // Sized first, so slot i pairs with plan_.controls[i] and with ControlId(i).
  slots_.resize(plan_.controls.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Stops at the first control the system refuses, and the error names that control.
    CreateControl(i);
    if (!slots_[i].handle) {
      error = "the system made no control \"" + Utf8FromGbk(FormOf(i).name) + "\" (error " +
              std::to_string(GetLastError()) + ")";
      return false;
    }
  }
  // Runs once every control exists, because naming reorders siblings and reads other slots'
  // handles; Layout needs the DPI and fonts set above.
  GiveNames();
  Layout();
  PlaceCentred();
  SetIcons();
  return true;
}

void Win32FormWindow::CreateControl(std::size_t index) {
  Slot& slot = slots_[index];
  slot.plan = &plan_.controls[index];
  const ControlForm& form = FormOf(index);
  // An edit box without a caption of its own is named by a hidden label
  // right before it, where screen readers look for an edit box's label.
  if (form.kind == ControlKind::EditBox && !slot.plan->caption && !slot.plan->accessibleName.empty()) {
    // Created before the control so that it is the control's immediate predecessor among the
    // siblings.
    CreateNameLabel(window_, context_.instance, WideFromUtf8(slot.plan->accessibleName));
  }
  slot.handle = CreateControlWindow(*slot.plan, window_, ControlId(index), context_.instance);
  if (!slot.handle) return;
  // The subclass ID is the control ID and the reference data is this window object.
  SetWindowSubclass(slot.handle, ControlProc, ControlId(index), reinterpret_cast<DWORD_PTR>(this));
  switch (form.kind) {
    case ControlKind::Label:
      // wholeText keeps the full text; the lines actually shown come from FitLabel during Layout.
      slot.wholeText = WideFromUtf8(slot.plan->text);
      SetWindowTextW(slot.handle, slot.wholeText.c_str());
      break;
    case ControlKind::EditBox:
      SetEditText(index, slot.plan->text);
      break;
    case ControlKind::PushButton:
      SetWindowTextW(slot.handle, ButtonCaption(WideFromUtf8(slot.plan->text)).c_str());
      break;
    case ControlKind::PictureBox:
      // A picture's background is the control's own colour, or the form's face colour when it has
      // none.
      slot.picture = std::make_unique<PictureView>(slot.plan->background.value_or(plan_.face));
      // A picture has no visible text, so its window text carries the accessible name.
      SetWindowTextW(slot.handle, WideFromUtf8(slot.plan->accessibleName).c_str());
      break;
    case ControlKind::ProgressBar:
      break;
  }
}

// A caption labels its control for screen readers by standing right before
// it; the plan's names and descriptions go to the annotation service.
void Win32FormWindow::GiveNames() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const ControlPlan& plan = *slots_[i].plan;
    // plan.caption is the slot index of another control; the caption is moved to sit directly
    // before the edit box, or to the top when nothing precedes it.
    if (plan.caption && FormOf(i).kind == ControlKind::EditBox) {
      HWND before = GetWindow(slots_[i].handle, GW_HWNDPREV);
      HWND caption = slots_[*plan.caption].handle;
      if (before != caption) {
        SetWindowPos(caption, before ? before : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      }
    }
    // Names go to the annotation service only when the context provides one.
    if (context_.names) {
      context_.names->Annotate(slots_[i].handle, WideFromUtf8(plan.accessibleName),
                               WideFromUtf8(plan.accessibleDescription), FormOf(i).kind == ControlKind::PictureBox);
    }
  }
}

// MulDiv rounds, so 75 pixels at 120 DPI gives 94 (93.75).
int Win32FormWindow::Scaled(int pixels) const { return ScaleToDpi(pixels, dpi_); }

RECT Win32FormWindow::FrameOf(std::size_t control) const {
  const ControlForm& form = FormOf(control);
  // Edges are scaled rather than widths, so neighbouring controls still meet: left 10, width 75 at
  // 120 DPI gives 13 to 106.
  return {Scaled(form.left), Scaled(form.top), Scaled(form.left + form.width), Scaled(form.top + form.height)};
}

HFONT Win32FormWindow::FontOf(std::size_t control) {
  const ControlForm& form = FormOf(control);
  // A control without its own height takes the form's GUI font height, and 0 means the message
  // font; WindowFonts makes each font only once.
  const int height = form.fontPixelHeight > 0 ? form.fontPixelHeight : plan_.form->guiFontPixelHeight;
  return fonts_->Font(height, form.underline);
}

// Brushes are cached for the window's life, because a brush returned from WM_CTLCOLOR* must
// outlive the message.
HBRUSH Win32FormWindow::BrushOf(Colour colour) {
  for (const auto& [made, brush] : brushes_) {
    if (made == colour) return brush.get();
  }
  brushes_.emplace_back(colour, BrushHandle(CreateSolidBrush(ToColorRef(colour))));
  return brushes_.back().second.get();
}

// Run at build and after every DPI change. Each control is placed, given its font without a
// redraw, and labels are refitted to their new width; one InvalidateRect at the end repaints
// everything.
void Win32FormWindow::Layout() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const ControlForm& form = FormOf(i);
    HWND handle = slots_[i].handle;
    const RECT frame = FrameOf(i);
    // An edit box's native window is inset within its frame; WM_ERASEBKGND draws the frame around
    // it.
    const RECT place = form.kind == ControlKind::EditBox ? EditTextPlace(form, frame, FontOf(i), dpi_) : frame;
    SetWindowPos(handle, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(i)), FALSE);
    if (form.kind == ControlKind::EditBox) {
      SendMessageW(handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO));
    }
    if (form.kind == ControlKind::Label) FitLabel(i);
  }
  if (tips_) SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scaled(400));
  InvalidateRect(window_, nullptr, TRUE);
}

// The client area the form was laid out for, whatever frame the system
// draws around it.
void Win32FormWindow::PlaceCentred() {
  const WindowForm& form = *plan_.form;
  // The form's outer size minus the classic frame is the client size, and AdjustWindowRectExForDpi
  // adds this system's frame at the window's DPI.
  RECT outer{0, 0, Scaled(form.outerWidth - kClassicFrame.left - kClassicFrame.right),
             Scaled(form.outerHeight - kClassicFrame.top - kClassicFrame.bottom)};
  AdjustWindowRectExForDpi(&outer, FrameStyle(form), FALSE, 0, dpi_);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // The window is centred on the whole monitor rectangle, not on its work area.
  const RECT& screen = monitor.rcMonitor;
  SetWindowPos(window_, nullptr, screen.left + (screen.right - screen.left - width) / 2,
               screen.top + (screen.bottom - screen.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The program's own icon where the .exe carries one, else the system's.
void Win32FormWindow::SetIcons() {
  // Also runs on a DPI change. The previously loaded icons are destroyed only after the new ones
  // are set, and the shared system fallback is never stored or destroyed.
  HICON big = LoadProgramIcon(context_.instance, SM_CXICON, dpi_);
  HICON small = LoadProgramIcon(context_.instance, SM_CXSMICON, dpi_);
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big ? big : LoadIconW(nullptr, IDI_APPLICATION)));
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small ? small : LoadIconW(nullptr, IDI_APPLICATION)));
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  bigIcon_ = big;
  smallIcon_ = small;
}

Win32FormWindow::~Win32FormWindow() {
  // Every picture timer is killed and every control is forgotten by the annotation service before
  // DestroyWindow takes the children away with the window.
  ending_ = true;
  busy_ = false;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].handle) continue;
    KillTimer(window_, kFirstPictureTimer + i);
    if (context_.names) context_.names->Forget(slots_[i].handle);
  }
  if (window_) DestroyWindow(window_);
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

Win32FormWindow* Win32FormWindow::FromHandle(HWND window) {
  // Any window whose procedure is not WindowProc gives null, so its user data is never read as a
  // Win32FormWindow.
  if (!window || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != WindowProc) return nullptr;
  return reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::optional<std::size_t> Win32FormWindow::IndexOf(HWND control) const {
  // Checks the parent, the ID range and the handle itself, so the hidden name labels and foreign
  // windows map to none.
  if (!control || GetParent(control) != window_) return std::nullopt;
  const int id = GetDlgCtrlID(control);
  if (id < ControlId(0) || id >= ControlId(slots_.size())) return std::nullopt;
  const auto index = static_cast<std::size_t>(id - ControlId(0));
  if (slots_[index].handle != control) return std::nullopt;
  return index;
}

// The system activates the window inside ShowWindow; the form runtime hears
// of it from the window's own dispatch, as of every activation.
void Win32FormWindow::Show() {
  // showing_ makes OnActivate defer its work until ShowWindow has returned.
  showing_ = true;
  ShowWindow(window_, SW_SHOWNORMAL);
  showing_ = false;
}

// Closing hides the window instead of destroying it, so visibility stands for being open.
bool Win32FormWindow::IsOpen() const { return IsWindowVisible(window_) != FALSE; }

// As the close box.
void Win32FormWindow::Close() { SendMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0); }

void Win32FormWindow::SetText(std::size_t control, std::string_view utf8) {
  switch (FormOf(control).kind) {
    case ControlKind::Label:
      ShowLabelText(control, WideFromUtf8(utf8));
      break;
    case ControlKind::EditBox:
      SetEditText(control, utf8);
      break;
    case ControlKind::PushButton:
      SetWindowTextW(slots_[control].handle, ButtonCaption(WideFromUtf8(utf8)).c_str());
      break;
    case ControlKind::PictureBox:
    // Pictures and progress bars have no text, so setting one does nothing.
    case ControlKind::ProgressBar:
      break;
  }
}

std::string Win32FormWindow::Text(std::size_t control) const {
  const Slot& slot = slots_[control];
  switch (FormOf(control).kind) {
    case ControlKind::Label:
      return Utf8FromWide(slot.wholeText);
    case ControlKind::EditBox: {
      // A text cut for display is returned whole rather than as its shown start.
      if (slot.cutWhole) return *slot.cutWhole;
      std::string text = Utf8FromWide(WindowText(slot.handle));
      // A multi-line box holds CR LF breaks, which are turned back to LF here.
      return FormOf(control).multiLine ? CrLfToLf(text) : text;
    }
    case ControlKind::PushButton:
      return Utf8FromWide(TextOfButtonCaption(WindowText(slot.handle)));
    case ControlKind::PictureBox:
    case ControlKind::ProgressBar:
      break;
  }
  return {};
}

void Win32FormWindow::ShowLabelText(std::size_t control, std::wstring text) {
  Slot& slot = slots_[control];
  slot.wholeText = std::move(text);
  // Also what screen readers read.
  SetWindowTextW(slot.handle, slot.wholeText.c_str());
  FitLabel(control);
}

// A label line too wide loses its middle; the whole text is then the tool tip.
void Win32FormWindow::FitLabel(std::size_t control) {
  // When the joined shown lines differ from the whole text, the tool tip is switched on; otherwise
  // it is removed.
  Slot& slot = slots_[control];
  RECT client{};
  GetClientRect(slot.handle, &client);
  slot.shownLines = LabelLines(slot.wholeText, FontOf(control), client.right - client.left);
  std::wstring shown;
  for (std::size_t i = 0; i < slot.shownLines.size(); ++i) {
    if (i > 0) shown += L'\n';
    shown += slot.shownLines[i];
  }
  ShowTip(control, shown != slot.wholeText);
  InvalidateRect(slot.handle, nullptr, FALSE);
}

void Win32FormWindow::ShowTip(std::size_t control, bool shown) {
  Slot& slot = slots_[control];
  // Does nothing when the tip is neither wanted nor present, so labels that always fit never
  // create the tool tip window.
  if (!shown && !slot.tipShown) return;
  if (!tips_) {
    // Created on first need and owned by the form window; its maximum width is set again by Layout
    // after a DPI change.
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                            context_.instance, nullptr);
    if (!tips_) return;
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scaled(400));
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // The tool is keyed by the control's handle, and TTF_SUBCLASS lets the tip watch the mouse over
  // that control itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(slot.handle);
  tool.lpszText = slot.wholeText.data();
  if (!shown) {
    SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    // An existing tool has its text updated and a new one is added; tipShown records which of the
    // two applies.
    SendMessageW(tips_, slot.tipShown ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  slot.tipShown = shown;
}

// A text too long to lay out shows its start, read-only until the next
// text, so that no typing loses the hidden part.
void Win32FormWindow::SetEditText(std::size_t control, std::string_view utf8) {
  Slot& slot = slots_[control];
  const bool cut = IsTooLongToShow(utf8);
  slot.cutWhole = cut ? std::optional<std::string>(utf8) : std::nullopt;
  const std::string shown = cut ? ShownPart(utf8) : std::string(utf8);
  // The read-only state follows each new text, so a text that fits makes the box editable again.
  SendMessageW(slot.handle, EM_SETREADONLY, cut ? TRUE : FALSE, 0);
  // A multi-line EDIT needs CR LF breaks to show line breaks.
  SetWindowTextW(slot.handle, WideFromUtf8(FormOf(control).multiLine ? LfToCrLf(shown) : shown).c_str());
}

void Win32FormWindow::SetEnabled(std::size_t control, bool enabled) {
  // The focus is moved away before the control is disabled or hidden.
  if (!enabled) MoveFocusAwayFrom(control);
  EnableWindow(slots_[control].handle, enabled ? TRUE : FALSE);
  InvalidateRect(slots_[control].handle, nullptr, FALSE);
}

bool Win32FormWindow::IsEnabled(std::size_t control) const { return IsWindowEnabled(slots_[control].handle) != FALSE; }

void Win32FormWindow::SetVisible(std::size_t control, bool visible) {
  if (!visible) MoveFocusAwayFrom(control);
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(slots_[control].handle, visible ? SW_SHOWNA : SW_HIDE);
  // An edit box's border is the window's to draw, or to leave out.
  if (FormOf(control).kind == ControlKind::EditBox) {
    const RECT frame = FrameOf(control);
    InvalidateRect(window_, &frame, TRUE);
  }
}

bool Win32FormWindow::IsVisible(std::size_t control) const {
  // Reads the control's own style, so a control counts as visible even while the window is hidden.
  return (GetWindowLongPtrW(slots_[control].handle, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32FormWindow::SetProgress(std::size_t control, std::optional<int> percent) {
  HWND bar = slots_[control].handle;
  const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  // No percent means an indefinite state: the marquee style is switched on, with a 30 ms step.
  if (!percent) {
    if (!(style & PBS_MARQUEE)) SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
    return;
  }
  // A known percent leaves marquee mode first, since PBM_SETPOS moves the bar only outside it.
  if (style & PBS_MARQUEE) {
    SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  }
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
}

void Win32FormWindow::SetPicture(std::size_t control, std::optional<Picture> picture) {
  Slot& slot = slots_[control];
  if (!slot.picture) return;
  // The old timer is killed first so that an earlier animation cannot advance the new picture; a
  // timer is set only for an animation.
  KillTimer(window_, kFirstPictureTimer + control);
  slot.picture->Set(std::move(picture));
  if (slot.picture->IsAnimation()) SetTimer(window_, kFirstPictureTimer + control, slot.picture->DelayMs(), nullptr);
  InvalidateRect(slot.handle, nullptr, FALSE);
}

void Win32FormWindow::ShowNextFrame(std::size_t control) {
  Slot& slot = slots_[control];
  slot.picture->ShowNextFrame();
  // The timer is armed again with each frame's delay, since frames may differ; SetTimer with the
  // same ID replaces the old one.
  SetTimer(window_, kFirstPictureTimer + control, slot.picture->DelayMs(), nullptr);
  InvalidateRect(slot.handle, nullptr, FALSE);
}

std::optional<PictureFrame> Win32FormWindow::ShownFrame(std::size_t control) const {
  const Slot& slot = slots_[control];
  return slot.picture ? slot.picture->ShownFrame() : std::nullopt;
}

void Win32FormWindow::Focus(std::size_t control, bool selectAll) {
  if (selectAll && FormOf(control).kind == ControlKind::EditBox) {
    SendMessageW(slots_[control].handle, EM_SETSEL, 0, -1);
  }
  FocusControl(control, false);
}

void Win32FormWindow::SetBusy(bool busy) {
  // Does nothing when nothing changes, so the cursor is refreshed only on a real change.
  if (busy == busy_) return;
  busy_ = busy;
  RefreshCursor();
}

// The cursor over the window changes at once, not at the next move.
void Win32FormWindow::RefreshCursor() {
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  // Only when the cursor is over this window or one of its children.
  if (!under || (under != window_ && !IsChild(window_, under))) return;
  const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
  // A WM_SETCURSOR shaped like a mouse move; a child's default handling passes it to the parent,
  // where OnSetCursor chooses the cursor.
  SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}

LRESULT CALLBACK Win32FormWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE find no pointer and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32FormWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The pointer is cleared so that no later message reaches the object through this handle.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->WindowMessage(message, wParam, lParam);
}

LRESULT Win32FormWindow::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (busy_ && IsUserInput(message)) return 0;
  switch (message) {
    case WM_ACTIVATE:
      return OnActivate(wParam);
    case WM_SIZE:
      // A restored window takes its focus as an activated one does: it was
      // activated while still minimised.
      if (wParam == SIZE_MINIMIZED) {
        minimised_ = true;
      } else if (minimised_ && wParam == SIZE_RESTORED) {
        minimised_ = false;
        if (active_) OnActivate(WA_ACTIVE);
      }
      break;
    case WM_SETFOCUS:
      focused_.reset();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_COMMAND:
      // Clicks are dropped while busy, and only push buttons of this window are reported.
      if (HIWORD(wParam) == BN_CLICKED && !busy_) {
        const auto control = IndexOf(reinterpret_cast<HWND>(lParam));
        WindowEvents* events = Events();
        if (control && events && FormOf(*control).kind == ControlKind::PushButton) events->Clicked(*control);
      }
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Owner-drawn statics: labels and pictures.
      if (const auto control = IndexOf(item.hwndItem)) Draw(*control, item);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      const auto control = IndexOf(reinterpret_cast<HWND>(lParam));
      // Only controls with a planned background change colours; the others keep the system's.
      if (!control || !slots_[*control].plan->background) break;
      const ControlPlan& plan = *slots_[*control].plan;
      auto* dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, ToColorRef(plan.textColour));
      SetBkColor(dc, ToColorRef(*plan.background));
      return reinterpret_cast<LRESULT>(BrushOf(*plan.background));
    }
    case WM_ERASEBKGND: {
      auto* dc = reinterpret_cast<HDC>(wParam);
      RECT client{};
      GetClientRect(window_, &client);
      FillRect(dc, &client, BrushOf(plan_.face));
      // The edit boxes' frames are painted here with the window background, and only for visible
      // boxes.
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (FormOf(i).kind != ControlKind::EditBox || !IsVisible(i)) continue;
        DrawEditFrame(dc, FrameOf(i), slots_[i].plan->background.value_or(0xFFFFFF), dpi_);
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      PressAroundEditText(lParam);
      return 0;
    case WM_MOUSEACTIVATE:
      // A press in the client area of an inactive window.
      if (!active_ && HIWORD(lParam) == WM_LBUTTONDOWN && LOWORD(lParam) == HTCLIENT) {
        PressAroundEditTextWhileInactive();
      }
      break;
    case WM_SETCURSOR:
      if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam))) return TRUE;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HandleKey(std::nullopt, wParam, lParam)) return 0;
      break;
    case WM_TIMER:
      // The range check keeps other timers out of ShowNextFrame.
      if (wParam >= kFirstPictureTimer && wParam < kFirstPictureTimer + slots_.size()) {
        ShowNextFrame(wParam - kFirstPictureTimer);
        return 0;
      }
      break;
    case kActivatedWhileShown:
      // Acts only if the window is still active once Show has returned.
      if (GetActiveWindow() == window_) OnActivate(WA_ACTIVE);
      return 0;
    case WM_DPICHANGED:
      // The new DPI is in the high word; the suggested rectangle keeps the window's size in step
      // with it.
      OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// The form runtime decides the focus on activation; the system's own choice
// (the window itself) is not made.
LRESULT Win32FormWindow::OnActivate(WPARAM wParam) {
  // Deactivation reports which control held the focus, as recorded in focused_.
  if (LOWORD(wParam) == WA_INACTIVE) {
    active_ = false;
    if (WindowEvents* events = Events()) events->Deactivated(focused_);
    return 0;
  }
  if (showing_) {
    PostMessageW(window_, kActivatedWhileShown, 0, 0);
    return 0;
  }
  active_ = true;
  // A non-zero high word means the window is minimised; activation is finished later from WM_SIZE
  // on restore.
  if (HIWORD(wParam) || IsIconic(window_)) return 0;
  if (WindowEvents* events = Events()) events->Activated();
  // Keys reach the window (its function keys) when no control took the focus.
  HWND focus = GetFocus();
  // The window takes the focus only when the focus lies outside it.
  if (!focus || (focus != window_ && !IsChild(window_, focus))) SetFocus(window_);
  return 0;
}

// Asked before anything of the window goes; a box shown meanwhile keeps the
// window as it is.
void Win32FormWindow::OnClose() {
  WindowEvents* events = Events();
  // Closing can refuse, and then nothing changes.
  if (events && !events->Closing()) return;
  // Busy is cleared so the wait cursor does not stay, and the window is hidden, not destroyed, so
  // IsOpen becomes false.
  SetBusy(false);
  ShowWindow(window_, SW_HIDE);
  if ((events = Events())) events->Closed();
}

void Win32FormWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  // The old fonts go once the controls hold the new ones.
  std::unique_ptr<WindowFonts> old = std::exchange(fonts_, std::make_unique<WindowFonts>(context_.face, dpi_));
  // The window is resized to the suggested rectangle before Layout places the controls at the new
  // DPI.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  SetIcons();
}

bool Win32FormWindow::OnSetCursor(HWND under, UINT hit) {
  // Only client-area hits are handled; while busy, the wait cursor covers the client area and
  // every child in it.
  if (hit != HTCLIENT) return false;
  if (busy_) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
  }
  const auto control = IndexOf(under);
  // The hand cursor applies only to enabled controls whose form asks for it; returning false
  // leaves the cursor to default handling.
  if (control && FormOf(*control).handCursor && IsWindowEnabled(under)) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
  }
  return false;
}

void Win32FormWindow::Draw(std::size_t control, const DRAWITEMSTRUCT& item) {
  const Slot& slot = slots_[control];
  if (slot.picture) {
    slot.picture->Paint(item.hDC, item.rcItem);
    return;
  }
  const ControlPlan& plan = *slot.plan;
  // A disabled label is drawn in a fixed colour instead of its own text colour.
  const Colour text = (item.itemState & ODS_DISABLED) ? 0x6D6D6D : plan.textColour;
  DrawLabelLines(item.hDC, item.rcItem, slot.shownLines, FontOf(control), text, plan.background.value_or(plan_.face));
}

}  // namespace kavoro

/*
 * Creates each form control's native child window and provides the drawing helpers that the form
 * window calls from its own paint messages. Controls are made with zero size, and the window
 * places them later; edit boxes go inside the place EditTextPlace computes, within a frame that
 * DrawEditFrame paints. Button captions pass through ButtonCaption on the way in and
 * TextOfButtonCaption on the way out, so a text comes back unchanged.
 */
#include "runtime/window/win32/form_controls.h"

#include <commctrl.h>

#include "runtime/window/win32/dpi_scale.h"
#include "runtime/window/win32/gdi_handles.h"

namespace kavoro {

namespace {

struct NativeControl {
  const wchar_t* windowClass;
  DWORD style;
};

NativeControl NativeControlOf(const ControlForm& form) {
  switch (form.kind) {
    case ControlKind::Label:
      // SS_NOTIFY: the label takes presses.
      return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY};
    case ControlKind::PictureBox:
      return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY | WS_BORDER};
    case ControlKind::EditBox:
      // Without a border: the window draws the box's border and background
      // around it (DrawEditFrame). No length limit is set once the box
      // exists; the selection hides while the box has no focus.
      if (form.multiLine) return {L"EDIT", ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN};
      return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL};
    case ControlKind::PushButton:
      return {L"BUTTON", BS_PUSHBUTTON};
    case ControlKind::ProgressBar:
      return {PROGRESS_CLASSW, PBS_SMOOTH};
  }
  // Reached only for a kind value outside the ones listed above.
  return {L"STATIC", SS_OWNERDRAW};
}

}  // namespace

HWND CreateControlWindow(const ControlPlan& plan, HWND parent, int id, HINSTANCE instance) {
  const ControlForm& form = *plan.form;
  const NativeControl native = NativeControlOf(form);
  DWORD style = WS_CHILD | native.style;
  if (form.visible) style |= WS_VISIBLE;
  if (!form.enabled) style |= WS_DISABLED;
  HWND control = CreateWindowExW(0, native.windowClass, L"", style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  // A limit of 0 asks EDIT for its largest limit. The bar's range of 0 to 100 lets a percent go
  // straight to PBM_SETPOS.
  if (control && form.kind == ControlKind::EditBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  if (control && form.kind == ControlKind::ProgressBar) SendMessageW(control, PBM_SETRANGE32, 0, 100);
  return control;
}

void CreateNameLabel(HWND parent, HINSTANCE instance, const std::wstring& name) {
  // Without WS_VISIBLE it stays hidden. It is created just before its control so that it sits next
  // to it.
  CreateWindowExW(0, L"STATIC", name.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, parent, nullptr,
                  instance, nullptr);
}

// Each & is doubled, so "A&B" becomes "A&&B"; TextOfButtonCaption turns it back, and a lone &
// there is kept as it is.
std::wstring ButtonCaption(std::wstring_view text) {
  std::wstring caption;
  for (const wchar_t unit : text) {
    if (unit == L'&') caption += L'&';
    caption += unit;
  }
  return caption;
}

std::wstring TextOfButtonCaption(std::wstring_view caption) {
  std::wstring text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size() && caption[i + 1] == L'&') ++i;
    text += caption[i];
  }
  return text;
}

void DrawLabelLines(HDC dc, const RECT& area, const std::vector<std::wstring>& lines, HFONT font, Colour text,
                    Colour background) {
  const BrushHandle fill(CreateSolidBrush(ToColorRef(background)));
  FillRect(dc, &area, fill.get());
  const HGDIOBJ previousFont = SelectObject(dc, font);
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF previousColour = SetTextColor(dc, ToColorRef(text));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int lineHeight = metrics.tmHeight;
  const int total = lineHeight * static_cast<int>(lines.size());
  // Example: an area 40 high with two lines of 16 gives top = area.top + 4. When the lines are
  // taller than the area, the offset goes negative and the block stays centred.
  int top = area.top + (area.bottom - area.top - total) / 2;
  for (const std::wstring& line : lines) {
    RECT row{area.left, top, area.right, top + lineHeight};
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &row, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    top += lineHeight;
  }
  // Restored in reverse order so that the DC goes back to its owner as it came.
  SetTextColor(dc, previousColour);
  SetBkMode(dc, previousMode);
  SelectObject(dc, previousFont);
}

RECT EditTextPlace(const ControlForm& form, const RECT& frame, HFONT font, UINT dpi) {
  const int border = ScaleToDpi(1, dpi);
  RECT place{frame.left + border, frame.top + border, frame.right - border, frame.bottom - border};
  if (form.multiLine) return place;
  // A memory DC used only to read the font's height.
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  DeleteDC(dc);
  // Example: a frame 30 high at 96 DPI leaves 28 inside, and a 16-high font gives spare 12, so the
  // row runs from 7 to 23. With no spare, the full inner height stays.
  const int spare = (place.bottom - place.top) - metrics.tmHeight;
  if (spare > 0) {
    place.top += spare / 2;
    place.bottom = place.top + metrics.tmHeight;
  }
  return place;
}

void DrawEditFrame(HDC dc, const RECT& frame, Colour background, UINT dpi) {
  const BrushHandle fill(CreateSolidBrush(ToColorRef(background)));
  // The background covers the whole frame and shows in the space around the inset native control;
  // four border-thick strips in the system frame colour then go on top.
  FillRect(dc, &frame, fill.get());
  const int border = ScaleToDpi(1, dpi);
  HBRUSH line = GetSysColorBrush(COLOR_WINDOWFRAME);
  const RECT sides[] = {{frame.left, frame.top, frame.right, frame.top + border},
                        {frame.left, frame.bottom - border, frame.right, frame.bottom},
                        {frame.left, frame.top, frame.left + border, frame.bottom},
                        {frame.right - border, frame.top, frame.right, frame.bottom}};
  for (const RECT& side : sides) FillRect(dc, &side, line);
}

}  // namespace kavoro

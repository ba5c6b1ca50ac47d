#pragma once
// The top-level window of a form and its controls, made with CreateWindowExW
// from the plan: a fixed frame around the client area the form was laid out
// for, centred on the primary monitor, at the monitor's DPI; the controls
// created in control order, each reporting its events to the form runtime.

#include "runtime/window/win32/windows_api.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/window/backend.h"
#include "runtime/window/win32/control_fonts.h"
#include "runtime/window/win32/gdi_handles.h"
#include "runtime/window/win32/picture_view.h"

namespace kavoro {

class AccessibleNames;

// What the backend's windows share.
struct FormWindowContext {
  HINSTANCE instance = nullptr;
  const wchar_t* windowClass = nullptr;
  std::wstring face;
  AccessibleNames* names = nullptr;  // none where the system has no service
};

class Win32FormWindow final : public BackendWindow {
 public:
  // Registered by the backend as the window class's procedure.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Created hidden; none, with the system's reason, when it refuses.
  static std::unique_ptr<Win32FormWindow> Create(const WindowPlan& plan, WindowEvents& events,
                                                 const FormWindowContext& context, std::string& error);
  ~Win32FormWindow() override;
  Win32FormWindow(const Win32FormWindow&) = delete;
  Win32FormWindow& operator=(const Win32FormWindow&) = delete;

  void Show() override;
  bool IsOpen() const override;
  bool IsActive() const override { return active_; }
  void Close() override;
  void SetText(std::size_t control, std::string_view utf8) override;
  std::string Text(std::size_t control) const override;
  void SetEnabled(std::size_t control, bool enabled) override;
  bool IsEnabled(std::size_t control) const override;
  void SetVisible(std::size_t control, bool visible) override;
  bool IsVisible(std::size_t control) const override;
  void SetProgress(std::size_t control, std::optional<int> percent) override;
  void SetPicture(std::size_t control, std::optional<Picture> picture) override;
  void Focus(std::size_t control, bool selectAll) override;
  std::optional<std::size_t> Focused() const override { return focused_; }
  void SetBusy(bool busy) override;
  bool IsBusy() const override { return busy_; }

  // For a test driver: the form window behind a handle (none for any other
  // window), its plan, its controls' handles, the frame a picture box shows
  // and the lines a label shows.
  static Win32FormWindow* FromHandle(HWND window);
  HWND Handle() const { return window_; }
  const WindowPlan& Plan() const { return plan_; }
  HWND ControlHandle(std::size_t control) const { return slots_[control].handle; }
  std::optional<PictureFrame> ShownFrame(std::size_t control) const;
  const std::vector<std::wstring>& ShownLines(std::size_t label) const { return slots_[label].shownLines; }
  UINT Dpi() const { return dpi_; }

 private:
  struct Slot {
    const ControlPlan* plan = nullptr;
    HWND handle = nullptr;
    // Labels: the whole text and the lines shown, and whether the whole text
    // is the label's tool tip.
    std::wstring wholeText;
    std::vector<std::wstring> shownLines;
    bool tipShown = false;
    // Edit boxes showing the start of a text too long to lay out: the whole.
    std::optional<std::string> cutWhole;
    std::unique_ptr<PictureView> picture;
  };

  Win32FormWindow(const WindowPlan& plan, WindowEvents& events, const FormWindowContext& context);
  bool Build(std::string& error);
  void CreateControl(std::size_t index);
  void GiveNames();
  void Layout();
  void PlaceCentred();
  void SetIcons();

  // The events go nowhere once the window is on its way out.
  WindowEvents* Events() const { return ending_ ? nullptr : &events_; }
  std::optional<std::size_t> IndexOf(HWND control) const;
  const ControlForm& FormOf(std::size_t control) const { return *slots_[control].plan->form; }
  HFONT FontOf(std::size_t control);
  HBRUSH BrushOf(Colour colour);
  int Scaled(int pixels) const;
  // A control's place in the client area at the window's DPI.
  RECT FrameOf(std::size_t control) const;

  LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnActivate(WPARAM wParam);
  void OnClose();
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  bool OnSetCursor(HWND under, UINT hit);
  void Draw(std::size_t control, const DRAWITEMSTRUCT& item);
  void ShowNextFrame(std::size_t control);

  void ShowLabelText(std::size_t control, std::wstring text);
  void FitLabel(std::size_t control);
  void SetEditText(std::size_t control, std::string_view utf8);
  void ShowTip(std::size_t control, bool shown);
  void RefreshCursor();

  // Input: form_window_input.cpp.
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR window);
  LRESULT ControlMessage(std::size_t control, HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
  bool HandleKey(std::optional<std::size_t> control, WPARAM key, LPARAM lParam);
  void ReportPress(std::size_t control, WPARAM keys, LPARAM at);
  bool FocusAlongChain(std::size_t from, int step);
  void MoveFocusAwayFrom(std::size_t control);
  bool CanFocus(std::size_t control) const;
  void FocusControl(std::size_t control, bool selectAll);
  bool CopyWholeCut(std::size_t control);
  std::optional<std::size_t> EditBoxAround(POINT point) const;
  void PressAroundEditText(LPARAM at);
  void PressAroundEditTextWhileInactive();
  static bool IsUserInput(UINT message);

  const WindowPlan plan_;
  WindowEvents& events_;
  const FormWindowContext& context_;
  HWND window_ = nullptr;
  HWND tips_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::unique_ptr<WindowFonts> fonts_;
  std::vector<std::pair<Colour, BrushHandle>> brushes_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::vector<Slot> slots_;
  std::optional<std::size_t> focused_;
  bool active_ = false;
  bool minimised_ = false;
  bool showing_ = false;
  bool busy_ = false;
  bool ending_ = false;
};

}  // namespace kavoro

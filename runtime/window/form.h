#pragma once
// The form description of a window: a plain table that the program keeps as
// constant data and Program::Load reads. Names and texts are GBK bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace kavoro {

// A progress bar shows how much of a piece of work is done, or that it
// runs while how much is unknown; it takes no input.
enum class ControlKind { Label, EditBox, PictureBox, PushButton, ProgressBar };

// One control, positioned in the window's client area.
struct ControlForm {
  std::string_view name;
  ControlKind kind = ControlKind::Label;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string_view text = {};
  bool visible = true;
  bool enabled = true;
  // Edit boxes and push buttons only: whether TAB stops on the control.
  // TAB visits the stops by tab order, by place (top, then left) among equals.
  bool tabStop = false;
  int tabOrder = 0;
  // Edit boxes only: Enter breaks lines, the text wraps at the box's width.
  bool multiLine = false;
  std::uint32_t textColour = 0x000000;  // 0xRRGGBB
  // 0 keeps the system's default GUI font; otherwise the default face at
  // this character height in pixels, normal weight.
  int fontPixelHeight = 0;
  bool underline = false;
  bool handCursor = false;
  // What screen readers say of the control (GBK); empty says nothing more
  // than the control's kind and text.
  std::string_view accessibleName = {};
  std::string_view accessibleDescription = {};
  // The form name of the label that captions this control, which screen
  // readers read as labelling it; empty when none does.
  std::string_view caption = {};
};

// The routines bound to one control's events. Each runs on the window's
// thread; an empty routine leaves the event unhandled. Routines may carry
// their context (a bound object), so the table lives as long as the window.
struct ControlEvents {
  std::string_view control;
  // x and y in the control's client area; key state 1 Ctrl, 2 Shift, 4 Alt.
  std::function<void(int x, int y, int keyState)> leftButtonPressed = nullptr;
  // Fires when the control receives the focus, not when it gets it back
  // from a popup of its own, such as its context menu.
  std::function<void()> gotFocus = nullptr;
  std::function<void()> clicked = nullptr;
  // Single-line edit boxes: Enter, or the keypad's Enter, pressed in the box.
  std::function<void()> enterPressed = nullptr;
};

// A function key (F1 to F12) pressed while the focus is in the window.
struct KeyEvents {
  int functionKey = 0;
  std::function<void()> pressed = nullptr;
};

// A window with a fixed frame, centred on the screen when it is loaded.
struct WindowForm {
  std::string_view name;
  std::string_view caption = {};
  int outerWidth = 0;  // including the frame
  int outerHeight = 0;
  bool minimiseBox = true;
  bool maximiseBox = false;
  void (*created)() = nullptr;
  // Asked when the user closes the window: false keeps it open. Empty
  // closes it without asking.
  std::function<bool()> closing = nullptr;
  std::span<const ControlForm> controls = {};  // in control order
  std::span<const ControlEvents> events = {};
  std::span<const KeyEvents> keys = {};
  // The character height in pixels of the default GUI font the form was laid
  // out with: controls without a font of their own take the default face at
  // this height, so that a larger system font cannot clip their texts. 0
  // takes the system's font as it is.
  int guiFontPixelHeight = 0;
};

}  // namespace kavoro

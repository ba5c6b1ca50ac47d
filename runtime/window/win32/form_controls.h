#pragma once
// The native control of each control kind: labels and picture boxes are
// owner-drawn statics (a label's lines vertically centred, a picture
// stretched inside a one-pixel border), edit boxes EDIT inside a box the
// window draws, push buttons BUTTON, progress bars the common controls'
// bar.

#include "runtime/window/win32/windows_api.h"

#include <string>
#include <string_view>
#include <vector>

#include "runtime/window/backend.h"

namespace kavoro {

// A control's ID in its window: its index past the IDs dialogs reserve.
inline int ControlId(std::size_t index) { return 100 + static_cast<int>(index); }

// Created with the plan's kind, visibility and enabled state; placed, sized
// and given a font by the window.
HWND CreateControlWindow(const ControlPlan& plan, HWND parent, int id, HINSTANCE instance);

// A hidden label that names the control created right after it for screen
// readers.
void CreateNameLabel(HWND parent, HINSTANCE instance, const std::wstring& name);

// A button shows "&" as it is, not as the mark of an access key.
std::wstring ButtonCaption(std::wstring_view text);
std::wstring TextOfButtonCaption(std::wstring_view caption);

// A label's lines, each as it fits, vertically centred in `area` over the
// background.
void DrawLabelLines(HDC dc, const RECT& area, const std::vector<std::wstring>& lines, HFONT font, Colour text,
                    Colour background);

// An edit box's native control within the box's place: inside a thin
// border, and a single line's row in the middle of the height, as other
// toolkits show it (a native single-line box draws its text at the top).
RECT EditTextPlace(const ControlForm& form, const RECT& frame, HFONT font, UINT dpi);

// The box around an edit box's native control: its background and border.
void DrawEditFrame(HDC dc, const RECT& frame, Colour background, UINT dpi);

}  // namespace kavoro

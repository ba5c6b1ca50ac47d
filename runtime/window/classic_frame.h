#pragma once
// The frame that a form's outer size counts: the classic window frame, a
// 4-pixel border with a 23-pixel caption. A backend whose window system
// tells no frame, or draws a wider one than the form was laid out for,
// gives the window the client area that this frame leaves.

namespace kavoro {

struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

inline constexpr FrameMargins kClassicFrame{4, 27, 4, 4};

}  // namespace kavoro

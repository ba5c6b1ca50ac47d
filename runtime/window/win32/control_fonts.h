#pragma once
// The fonts of the forms' texts. A form gives character heights in pixels
// at 96 DPI; the face is the one the forms were laid out with, SimSun (宋体),
// where the system has it, else Microsoft YaHei (微软雅黑), else the
// system's message font.

#include "runtime/window/win32/windows_api.h"

#include <string>
#include <vector>

#include "runtime/window/win32/gdi_handles.h"

namespace kavoro {

std::wstring ChooseFormFace();

// One window's fonts at its DPI, each made once and kept while the window
// uses it.
class WindowFonts {
 public:
  WindowFonts(std::wstring face, UINT dpi) : face_(std::move(face)), dpi_(dpi) {}

  // A character height in pixels at 96 DPI, normal weight; 0 for the
  // system's message font at this DPI.
  HFONT Font(int pixelHeight, bool underline);
  UINT Dpi() const { return dpi_; }

 private:
  struct Made {
    int pixelHeight;
    bool underline;
    FontHandle font;
  };
  std::wstring face_;
  UINT dpi_;
  std::vector<Made> made_;
};

}  // namespace kavoro

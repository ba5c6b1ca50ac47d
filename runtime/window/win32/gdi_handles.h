#pragma once
// Owners of the GDI objects that a window or a box makes for itself.

#include "runtime/window/win32/windows_api.h"

#include <memory>
#include <type_traits>

namespace kavoro {

struct GdiObjectDeleter {
  void operator()(void* object) const {
    if (object) DeleteObject(static_cast<HGDIOBJ>(object));
  }
};

using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

// A colour of the plan (0xRRGGBB) as GDI takes it.
inline COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace kavoro

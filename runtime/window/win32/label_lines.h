#pragma once
// A label's lines as it shows them: a line wider than the label loses its
// middle to "…", so that both ends (a path's folder and file name) stay in
// sight.

#include "runtime/window/win32/windows_api.h"

#include <string>
#include <string_view>
#include <vector>

namespace kavoro {

// The lines of `text` (LF breaks) in `font`, each at most `width` pixels.
std::vector<std::wstring> LabelLines(std::wstring_view text, HFONT font, int width);

}  // namespace kavoro

#pragma once
// The clipboard's text as Windows keeps it: UTF-16 (CF_UNICODETEXT) with
// CR LF line breaks. Texts here are UTF-8, with LF or CR LF breaks.

#include "runtime/window/win32/windows_api.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavoro {

// False when another program held the clipboard throughout.
bool PutOnClipboard(HWND owner, std::string_view utf8);
// None when the clipboard holds no text.
std::optional<std::string> ClipboardText(HWND owner);

}  // namespace kavoro

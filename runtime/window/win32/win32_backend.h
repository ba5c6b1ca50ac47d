#pragma once
// The Win32 backend: user32, gdi32 and comctl32, nothing else between the
// form runtime and the system. Only the files of this folder include
// <windows.h> for windows; this header includes none.
//
// Supports every call of backend.h on Windows 10 and later (and Wine).
// The program's manifest asks for Common Controls 6 (the marquee bar and the
// system's look) and per-monitor DPI awareness (v2): windows are laid out at
// their monitor's DPI and again when moved to another. Texts are drawn in
// SimSun where the system has it, else Microsoft YaHei; the message boxes'
// buttons are Chinese whatever the system's language.
// Not supported: more than one backend at a time in a process (both would
// register the same window class).

#include <memory>

#include "runtime/window/backend.h"

namespace kavoro {

// Made on the calling thread, which becomes the window's thread.
std::unique_ptr<WindowBackend> MakeWin32Backend();

}  // namespace kavoro

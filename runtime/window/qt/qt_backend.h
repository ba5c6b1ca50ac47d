#pragma once
// The Qt 6 Widgets backend. Only the files of this folder include Qt.
//
// Supports every call of backend.h on X11, Wayland and Qt's offscreen
// platform. Qt's own texts (the buttons of a message box, a text box's
// context menu) are Chinese whatever the locale, from Qt's qtbase_zh_CN.qm.
// Not supported: more than one backend at a time in a process (Qt allows
// one application object).

#include <memory>

#include "runtime/window/backend.h"

namespace kavoro {

// Makes the application object on the calling thread, which becomes the
// window's thread. Without a window system to reach, the toolkit's reason
// and the runtime error "载入启动窗口失败" go to standard error and the
// process ends with status 255: nothing can be shown.
std::unique_ptr<WindowBackend> MakeQtBackend();

}  // namespace kavoro

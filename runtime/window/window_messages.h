#pragma once
// The runtime errors of the window runtime itself.

#include "runtime/text/text.h"

namespace kavoro {

// "载入启动窗口失败": a form that cannot be loaded, or no window system.
Text WindowLoadFailure();

}  // namespace kavoro

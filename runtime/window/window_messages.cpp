#include "runtime/window/window_messages.h"

namespace kavoro {

// The same message that RaiseWindowLoadFailure raises.
Text WindowLoadFailure() { return "载入启动窗口失败"; }

}  // namespace kavoro

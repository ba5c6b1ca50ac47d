/*
 * Each function raises a runtime error with code 0 and a fixed message; the allocation failure
 * puts the byte count in its message.
 */
#include "runtime/window/window_errors.h"

#include <string>

#include "runtime/text/runtime_error.h"

namespace kavoro {

void RaiseAllocationFailure(std::size_t size) {
  RaiseRuntimeError(0, ConcatText({"分配 ", std::to_string(size), " 字节内存失败!"}));
}

void RaiseWindowLoadFailure() { RaiseRuntimeError(0, "载入启动窗口失败"); }

void RaiseWindowNotLoaded() { RaiseRuntimeError(0, "未载入欲访问窗口组件所在的窗口"); }

}  // namespace kavoro

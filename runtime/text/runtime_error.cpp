/*
 * Maps error codes to messages and builds the report text for a runtime error. It also turns the
 * listed exceptions escaping a piece of work into a RuntimeError value instead of letting them
 * propagate.
 */
#include "runtime/text/runtime_error.h"

#include <new>
#include <stdexcept>
#include <string>

namespace kavoro {

Text RuntimeErrorMessage(int code) {
  switch (code) {
    case kIndexAboveCount:
      return "数组成员引用下标超出定义范围";
    case kIndexBelowOne:
      return "数组成员引用下标必须大于等于1";
    default:
      return Text();
  }
}

Text RuntimeErrorReport(int code, const Text& message) {
  Text report = "运行时出错!\r\n\r\n";
  if (code != 0) AppendText(report, ConcatText("错误代码：", Text(std::to_string(code)), "\r\n\r\n").View());
  if (TextLength(message) > 0) AppendText(report, ConcatText("错误信息：", message, "\r\n").View());
  return report;
}

// The report is built once here, so what() can hand out a pointer into a string that lives as long
// as the error.
RuntimeError::RuntimeError(int code, Text message)
    : code_(code), message_(std::move(message)), report_(RuntimeErrorReport(code_, message_)) {}

void RaiseRuntimeError(int code) { throw RuntimeError(code, RuntimeErrorMessage(code)); }

void RaiseRuntimeError(int code, const Text& message) { throw RuntimeError(code, message); }

RuntimeError AllocationFailure() { return RuntimeError(0, "分配内存失败!"); }

// Any exception other than the three kinds caught below passes through uncaught.
std::optional<RuntimeError> CatchRuntimeError(const std::function<void()>& work) {
  try {
    work();
  } catch (const RuntimeError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return AllocationFailure();
  } catch (const std::length_error&) {
    // A size past what a string or a vector can hold: no heap has it either.
    return AllocationFailure();
  }
  return std::nullopt;
}

}  // namespace kavoro

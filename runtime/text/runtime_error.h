#pragma once
// The one way the program stops on a failed check: a RuntimeError thrown
// with its code and message, caught where events are delivered and where a
// worker's job runs, and reported there (the window's report box, or
// kavoro-cli's standard error) before the program ends with status 255.

#include <exception>
#include <functional>
#include <optional>

#include "runtime/text/text.h"

namespace kavoro {

// Codes raised by the program's own code.
inline constexpr int kIndexAboveCount = 1;
inline constexpr int kIndexBelowOne = 4;

// The status a process ends with after a runtime error (exit code -1).
inline constexpr int kRuntimeErrorStatus = 255;

// The message that belongs to a code; the absent text for an unknown code.
Text RuntimeErrorMessage(int code);

// "运行时出错!\r\n\r\n", the code line when code is not 0, the message line
// when the message is not empty.
Text RuntimeErrorReport(int code, const Text& message);

class RuntimeError : public std::exception {
 public:
  RuntimeError(int code, Text message);

  int Code() const { return code_; }
  const Text& Message() const { return message_; }
  // RuntimeErrorReport of the code and message.
  const Text& Report() const { return report_; }
  const char* what() const noexcept override { return report_.View().data(); }

 private:
  int code_;
  Text message_;
  Text report_;
};

[[noreturn]] void RaiseRuntimeError(int code);
[[noreturn]] void RaiseRuntimeError(int code, const Text& message);

// The runtime error of a failed allocation. A std::bad_alloc carries no
// size, so the message names none.
RuntimeError AllocationFailure();

// Runs the work and gives the runtime error it raised, a std::bad_alloc or
// a std::length_error as an allocation failure; none when it ended normally.
std::optional<RuntimeError> CatchRuntimeError(const std::function<void()>& work);

}  // namespace kavoro

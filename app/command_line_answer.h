#pragma once
// Where the program's answer to its command line goes (the help, the
// version, a refusal): standard output, or standard error for a refusal.
// A window program on Windows has neither unless whoever started it gave
// them (a console's redirection, a script's pipe): there the answer shows
// in a message box instead.

#include <functional>
#include <memory>
#include <string_view>

#include "runtime/window/backend.h"

namespace kavoro {

enum class AnswerKind { Output, Refusal };

// `utf8` with LF breaks; the backend is made only when a box shows it.
void AnswerCommandLine(std::string_view utf8, AnswerKind kind,
                       const std::function<std::unique_ptr<WindowBackend>()>& makeBackend);

}  // namespace kavoro

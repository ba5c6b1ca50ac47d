/*
 * Writes the answer to standard error for a refusal, else to standard output. No backend is ever
 * made.
 */
#include <cstdio>

#include "app/command_line_answer.h"

namespace kavoro {

void AnswerCommandLine(std::string_view utf8, AnswerKind kind,
                       const std::function<std::unique_ptr<WindowBackend>()>&) {
  std::FILE* stream = kind == AnswerKind::Refusal ? stderr : stdout;
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fflush(stream);
}

}  // namespace kavoro

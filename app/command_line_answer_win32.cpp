#include "app/command_line_answer.h"
#include "runtime/text/text.h"
#include "runtime/window/message_box.h"
#include "runtime/window/text_boundary.h"

// After the backend's header, whose CreateWindow it would rename.
#include <windows.h>

namespace kavoro {

void AnswerCommandLine(std::string_view utf8, AnswerKind kind,
                       const std::function<std::unique_ptr<WindowBackend>()>& makeBackend) {
  const HANDLE stream = GetStdHandle(kind == AnswerKind::Refusal ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (stream && stream != INVALID_HANDLE_VALUE &&
      WriteFile(stream, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr)) {
    return;
  }
  // The box's buttons and icon as any of the program's boxes; its text is
  // the command line's own, in UTF-8.
  MessageBoxPlan box = PlanMessageBox(Text(), kind == AnswerKind::Refusal ? kMessageBoxIconStop : 0, Text("kavoro"));
  const std::string text(utf8);
  box.shown = ShownPart(text);
  box.whole = [text] { return text; };
  makeBackend()->ShowMessageBox(box);
}

}  // namespace kavoro

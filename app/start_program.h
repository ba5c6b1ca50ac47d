#pragma once
// The program's start: the command line, then the window, then the end,
// all by returning.

#include <string>

#include "runtime/text/text.h"
#include "runtime/window/backend.h"
#include "workflow/service_session.h"

namespace kavoro {

struct ProgramSetup {
  Text serviceHost;
  Text serviceWwwHost;
  std::string downloadFolder;
  ClientMaker makeClient;
};

// Shows MainWindow bound to a session as set up, and runs the loop until the
// window has been closed; then stops the work still under way, joins every
// thread the program started and destroys the window. The status main
// returns: 0, or 255 after a runtime error (the report box was shown).
int RunProgram(WindowBackend& backend, const ProgramSetup& setup);

// What main() does, over the backend that `makeBackend` makes once the
// command line asks for a window: help, version and refusals print and
// return their status (0, or 2 for a refused command line).
int KavoroMain(int argc, const char* const* argv, const Text& defaultHost, const Text& defaultWwwHost,
               const std::function<std::unique_ptr<WindowBackend>()>& makeBackend);

}  // namespace kavoro

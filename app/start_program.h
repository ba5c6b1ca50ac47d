#pragma once
// The program's start: the command line, then the window.

#include <string>

#include "runtime/text/text.h"

namespace kavoro {

// Prepares the runtime, shows MainWindow bound to a session with the given
// hosts and downloading into the folder, and runs the message loop until the
// window has been closed; then ends the process with 0 at once, whatever the
// session still waits for.
[[noreturn]] void StartProgram(const Text& serviceHost, const Text& serviceWwwHost, const std::string& downloadFolder);

// What main() does: help, version and refusals print and return their exit
// status (0, or 2 for a refused command line); a run never returns.
int KavoroMain(int argc, const char* const* argv, const Text& defaultHost, const Text& defaultWwwHost);

}  // namespace kavoro

/*
 * KavoroMain parses the command line and answers help, version and refusals without making a
 * backend. Otherwise it makes one backend and passes the setup to RunProgram. RunProgram builds
 * Program, session and window in that order, so they are destroyed in reverse: the window stops
 * and joins its threads first, while the session and Program it refers to still exist.
 */
#include "app/start_program.h"

#include <cstdio>
#include <span>

#include "app/command_line.h"
#include "app/command_line_answer.h"
#include "app/main_window.h"
#include "http/network_module.h"
#include "runtime/window/program.h"
#include "runtime/window/window_messages.h"
#include "workflow/download_folder.h"

namespace kavoro {

int RunProgram(WindowBackend& backend, const ProgramSetup& setup) {
  Program program(backend);
  ServiceSession session(setup.serviceHost, setup.serviceWwwHost, setup.makeClient);
  MainWindow window(program, session, setup.downloadFolder);
  if (auto loaded = window.Load(); !loaded) {
    // A load failure is printed to standard error and shown in a report box before the
    // runtime-error status is returned.
    std::fprintf(stderr, "kavoro: %s\n", loaded.error().detail.c_str());
    program.Report(RuntimeError(0, WindowLoadFailure()));
    return kRuntimeErrorStatus;
  }
  return program.Run();
}

int KavoroMain(int argc, const char* const* argv, const Text& defaultHost, const Text& defaultWwwHost,
               const std::function<std::unique_ptr<WindowBackend>()>& makeBackend) {
  // Skips the program's own name. For example, argc 3 gives the two words from argv + 1, and argc
  // 0 gives an empty span.
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  const CommandLine line = ParseCommandLine(arguments, defaultHost, defaultWwwHost);
  switch (line.action) {
    case CommandLine::Action::ShowHelp:
      AnswerCommandLine(UsageText(line.serviceHost, line.serviceWwwHost), AnswerKind::Output, makeBackend);
      return 0;
    case CommandLine::Action::ShowVersion:
      AnswerCommandLine(VersionText(), AnswerKind::Output, makeBackend);
      return 0;
    case CommandLine::Action::Refuse:
      AnswerCommandLine("kavoro: " + line.error + "\nTry 'kavoro --help'.\n", AnswerKind::Refusal, makeBackend);
      // Status 2 marks a refused command line.
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  // The backend is made only on this path, once the window is wanted.
  const std::unique_ptr<WindowBackend> backend = makeBackend();
  return RunProgram(*backend, {
                                  .serviceHost = line.serviceHost,
                                  .serviceWwwHost = line.serviceWwwHost,
                                  .downloadFolder = line.downloadFolder.empty()
                                                        ? DefaultDownloadFolder(FolderEnvironmentOfProcess())
                                                        : line.downloadFolder,
                                  // The network layer is loaded on the session's
                                  // thread when a request first needs it, once the
                                  // window is up.
                                  .makeClient =
                                      [](net::ClientSettings settings) {
                                        return net::LoadHttpClient(net::NetworkModulePath(), std::move(settings));
                                      },
                              });
}

}  // namespace kavoro

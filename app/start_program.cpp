#include "app/start_program.h"

#include <cstdio>
#include <span>

#include "app/command_line.h"
#include "app/main_window.h"
#include "http/network_module.h"
#include "runtime/window/program.h"
#include "workflow/download_folder.h"
#include "workflow/service_session.h"

namespace kavoro {

void StartProgram(const Text& serviceHost, const Text& serviceWwwHost, const std::string& downloadFolder) {
  InitRuntime();
  // The network layer is loaded on the session's thread when a request
  // first needs it, once the window is up.
  kavoro::ServiceSession session(serviceHost, serviceWwwHost, [](kavoro::net::ClientSettings settings) {
    return kavoro::net::LoadHttpClient(kavoro::net::NetworkModulePath(), std::move(settings));
  });
  kavoro::MainWindow window(session, downloadFolder);
  LoadStartWindow(window.Form());
  RunMessageLoop();
  // A download the user chose to stop ends its .part before the process
  // does; the cancel wakes it from a stalled transfer.
  window.StopDownload();
  // Ended here, with the session still in scope: a request under way must
  // neither be waited for nor find its session gone.
  EndProgram(0);
}

int KavoroMain(int argc, const char* const* argv, const Text& defaultHost, const Text& defaultWwwHost) {
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0);
  const CommandLine line = ParseCommandLine(arguments, defaultHost, defaultWwwHost);
  switch (line.action) {
    case CommandLine::Action::ShowHelp:
      std::fputs(UsageText(line.serviceHost, line.serviceWwwHost).c_str(), stdout);
      return 0;
    case CommandLine::Action::ShowVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Refuse:
      std::fprintf(stderr, "kavoro: %s\nTry 'kavoro --help'.\n", line.error.c_str());
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  StartProgram(line.serviceHost, line.serviceWwwHost,
               line.downloadFolder.empty() ? DefaultDownloadFolder(FolderEnvironmentOfProcess()) : line.downloadFolder);
}

}  // namespace kavoro

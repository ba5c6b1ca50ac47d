/*
 * Hands the UTF-8 words, the default service hosts and the backend maker to KavoroMain.
 */
#include "app/program_arguments.h"
#include "app/start_program.h"
#include "app/window_backend.h"
#include "workflow/service_hosts.h"

int main(int argc, char** argv) {
  const kavoro::ProgramArguments arguments(argc, argv);
  return kavoro::KavoroMain(arguments.Count(), arguments.Values(), kavoro::ServiceHost, kavoro::ServiceWwwHost,
                            kavoro::MakeWindowBackend);
}

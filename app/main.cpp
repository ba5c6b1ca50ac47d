#include "app/start_program.h"
#include "runtime/window/qt/qt_backend.h"
#include "workflow/service_hosts.h"

int main(int argc, char** argv) {
  return kavoro::KavoroMain(argc, argv, kavoro::ServiceHost, kavoro::ServiceWwwHost, kavoro::MakeQtBackend);
}

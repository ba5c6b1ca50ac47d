#include "app/start_program.h"
#include "workflow/service_hosts.h"

namespace kavoro {

using namespace kavoro;

}  // namespace kavoro

using namespace kavoro;

int main(int argc, char** argv) { return KavoroMain(argc, argv, ServiceHost, ServiceWwwHost); }

// kavoro-standin [--port N] [--hold-verification MS] [--rtt SECONDS]: a
// local stand-in of the file-hosting service for tests, benchmarks and the
// demo, which can hold back the verification's answer or answer as a server
// that far away would. Logs every request to stderr with its connection.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <exception>

#include "tools/standin/standin_server.h"

namespace kavoro {

using namespace kavoro;

}  // namespace kavoro

using namespace kavoro;

int main(int argc, char** argv) {
  int port = 0;
  StandinBehaviour behaviour;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--hold-verification") == 0 && i + 1 < argc) {
      behaviour.verificationDelayMilliseconds = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--rtt") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const double seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 60) {
        std::fprintf(stderr, "kavoro-standin: --rtt takes seconds from 0 to 60\n");
        return 2;
      }
      behaviour.roundTripMilliseconds = static_cast<int>(std::lround(seconds * 1000));
    } else {
      std::fprintf(stderr, "usage: kavoro-standin [--port N] [--hold-verification MS] [--rtt SECONDS]\n");
      return 2;
    }
  }
  try {
    Standin standin(port, true);
    standin.SetBehaviour(behaviour);
    std::fprintf(stderr, "kavoro-standin listening on 127.0.0.1:%d\n", standin.Port());
    standin.Wait();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kavoro-standin: %s\n", error.what());
    return 1;
  }
  return 0;
}

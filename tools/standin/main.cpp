// kavoro-standin [--port N] [--hold-verification MS] [--rtt SECONDS]
//                [--file-bytes N] [--cut-after N [--cuts K] [--stall] [--change-at-cut]]
//                [--ignore-range] [--page-without-address]
//                [--busy N [--busy-status S] [--retry-after VALUE]] [--moved-to HOST:PORT]
//                [--page-redirect-loop]: a local
// stand-in of the file-hosting service for tests, benchmarks and the demo,
// which can hold back the verification's answer or answer as a server that
// far away would, whose file at the direct address can be cut, stalled,
// changed, or served whole whatever the range, and whose download page can
// lack the address. It can answer as a busy service, send the verification
// and the page to another of its hosts, or send the page to itself for
// good. Logs every request to stderr with its connection.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <exception>
#include <string_view>

#include "tools/standin/standin_server.h"

namespace kavoro {

namespace {

constexpr char kUsage[] =
    "usage: kavoro-standin [--port N] [--hold-verification MS] [--rtt SECONDS]\n"
    "                      [--file-bytes N] [--cut-after N [--cuts K] [--stall] [--change-at-cut]]\n"
    "                      [--ignore-range] [--page-without-address]\n"
    "                      [--busy N [--busy-status S] [--retry-after VALUE]] [--moved-to HOST:PORT]\n"
    "                      [--page-redirect-loop]\n";

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kavoro-standin: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

bool ReadCount(std::string_view digits, std::uint64_t& count) {
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  return code == std::errc() && end == digits.data() + digits.size() && count > 0;
}

}  // namespace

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
    } else if (std::strcmp(argv[i], "--file-bytes") == 0 && i + 1 < argc) {
      if (!ReadCount(argv[++i], behaviour.fileBytes)) return Usage("--file-bytes takes a count of bytes above 0");
    } else if (std::strcmp(argv[i], "--cut-after") == 0 && i + 1 < argc) {
      if (!ReadCount(argv[++i], behaviour.cutAfterBytes)) return Usage("--cut-after takes a count of bytes above 0");
    } else if (std::strcmp(argv[i], "--cuts") == 0 && i + 1 < argc) {
      std::uint64_t cuts = 0;
      if (!ReadCount(argv[++i], cuts) || cuts > 1000000) return Usage("--cuts takes a count above 0");
      behaviour.cutAnswers = static_cast<int>(cuts);
    } else if (std::strcmp(argv[i], "--stall") == 0) {
      behaviour.stallAtCut = true;
    } else if (std::strcmp(argv[i], "--change-at-cut") == 0) {
      behaviour.changeAtCut = true;
    } else if (std::strcmp(argv[i], "--ignore-range") == 0) {
      behaviour.ignoreRange = true;
    } else if (std::strcmp(argv[i], "--page-without-address") == 0) {
      behaviour.pageWithoutAddress = true;
    } else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc) {
      std::uint64_t answers = 0;
      if (!ReadCount(argv[++i], answers) || answers > 1000000) return Usage("--busy takes a count above 0");
      behaviour.busyAnswers = static_cast<int>(answers);
    } else if (std::strcmp(argv[i], "--busy-status") == 0 && i + 1 < argc) {
      std::uint64_t status = 0;
      if (!ReadCount(argv[++i], status) || status < 100 || status > 599) {
        return Usage("--busy-status takes a status from 100 to 599");
      }
      behaviour.busyStatus = static_cast<int>(status);
    } else if (std::strcmp(argv[i], "--retry-after") == 0 && i + 1 < argc) {
      behaviour.retryAfter = argv[++i];
    } else if (std::strcmp(argv[i], "--moved-to") == 0 && i + 1 < argc) {
      behaviour.movedToHost = argv[++i];
    } else if (std::strcmp(argv[i], "--page-redirect-loop") == 0) {
      behaviour.pageRedirectLoop = true;
    } else {
      return Usage(nullptr);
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

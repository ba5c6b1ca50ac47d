// One whole resolution on loopback through the service session (captcha with
// its picture decoded, verification, download page), beside the same three
// requests made by curl from a script. The curl side also asks the stand-in
// for the code, as the session side does.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/picture/picture.h"
#include "tools/standin/standin_server.h"
#include "workflow/service_session.h"

namespace {

Standin& TheStandin() {
  static Standin standin;
  return standin;
}

void BM_ResolutionThroughTheSession(benchmark::State& state) {
  Standin& standin = TheStandin();
  const std::string port = std::to_string(standin.Port());
  ServiceSession session(Text("127.0.0.1:" + port), Text("localhost:" + port));
  for (auto _ : state) {
    const Bytes captcha = session.RefreshCaptcha();
    if (!DecodePicture(captcha.data(), captcha.size())) state.SkipWithError("no captcha picture");
    const Text code(standin.CurrentCode(SessionInCookies(session.CookieJar().View())));
    if (session.ResolveDownloadAddress("aeea4f9608859d09", code).kind != ResolutionKind::Address) {
      state.SkipWithError("no address resolved");
    }
    standin.ClearRequests();
  }
}
BENCHMARK(BM_ResolutionThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreeRequestsByCurl(benchmark::State& state) {
  Standin& standin = TheStandin();
  const std::string command = std::string(THREE_REQUESTS_SCRIPT) + " " + std::to_string(standin.Port());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("the curl script failed");
    standin.ClearRequests();
  }
}
BENCHMARK(BM_ThreeRequestsByCurl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// One whole resolution on loopback through the service session (captcha with
// its picture decoded, verification, download page), beside the same three
// requests made by curl from a script. The curl side also asks the stand-in
// for the code, as the session side does. Then the click to the address on a
// stand-in one round trip of 200 ms away, driven as the window drives the
// session, with and without the connection opened ahead.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "inet/http_client.h"

#include "runtime/picture/picture.h"
#include "tools/standin/standin_server.h"
#include "workflow/job_queue.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

using namespace kavoro;

Standin& TheStandin() {
  static Standin standin;
  return standin;
}

void BM_ResolutionThroughTheSession(benchmark::State& state) {
  Standin& standin = TheStandin();
  const std::string port = std::to_string(standin.Port());
  ServiceSession session(Text("127.0.0.1:" + port), Text("localhost:" + port), net::MakeHttpClient);
  for (auto _ : state) {
    const Bytes captcha = session.RefreshCaptcha().value_or(Bytes());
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

constexpr int kRoundTripMilliseconds = 200;

Standin& TheFarStandin() {
  static Standin standin;
  return standin;
}

// Each round starts as the program's first captcha does, with no connection
// kept: the refresh job (captcha, then the connection opened ahead, as the
// window's refresh does), 1 s for the user to read and type, then the
// resolution job, timed from its posting (the click) to its outcome. The
// counters: the click's time in round trips, the connections opened in the
// round and the connections that carried the resolution's two requests.
void BM_ClickToAddressOnAFarService(benchmark::State& state) {
  const bool preconnect = state.range(0) == 1;
  Standin& standin = TheFarStandin();
  StandinBehaviour far;
  far.roundTripMilliseconds = kRoundTripMilliseconds;
  standin.SetBehaviour(far);
  const std::string port = std::to_string(standin.Port());
  ServiceSession session(Text("127.0.0.1:" + port), Text("localhost:" + port), net::MakeHttpClient);
  double roundTrips = 0;
  double connections = 0;
  double resolutionConnections = 0;
  for (auto _ : state) {
    session.CloseIdleConnections();
    standin.ClearRequests();
    const std::size_t connectionsBefore = standin.Connections();
    JobQueue work;
    work.PostReplaceable([&] {
      const bool shown = session.RefreshCaptcha().has_value();
      if (shown && preconnect) (void)session.PreconnectVerification();
    });
    work.WaitUntilIdle();
    const Text code(standin.CurrentCode(SessionInCookies(session.CookieJar().View())));
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const auto click = std::chrono::steady_clock::now();
    ResolutionKind outcome = ResolutionKind::Unreachable;
    work.Post([&] { outcome = session.ResolveDownloadAddress("aeea4f9608859d09", code).kind; });
    work.WaitUntilIdle();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - click;
    if (outcome != ResolutionKind::Address) state.SkipWithError("no address resolved");

    state.SetIterationTime(taken.count());
    roundTrips += taken.count() * 1000 / kRoundTripMilliseconds;
    connections += static_cast<double>(standin.Connections() - connectionsBefore);
    std::set<std::size_t> carriers;
    for (const StandinRequest& request : standin.Requests()) {
      if (request.target.starts_with("/dd.php") || request.method == "POST") carriers.insert(request.connection);
    }
    resolutionConnections += static_cast<double>(carriers.size());
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["round_trips"] = roundTrips / rounds;
  state.counters["connections"] = connections / rounds;
  state.counters["resolution_connections"] = resolutionConnections / rounds;
}
BENCHMARK(BM_ClickToAddressOnAFarService)
    ->ArgName("preconnect")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The time from CancelToken::Cancel() to the return of Send(), on a body
// said to be a gigabyte that a loopback server trickles in small pieces
// with long pauses: the cancel must not wait for the next piece, a limit or
// the end of the body. Also while the server sits on the request without
// answering. Manual time: each iteration counts only that span; "max_ms"
// is the slowest of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "inet/http_client.h"
#include "tests/support/raw_http_server.h"

using namespace kavoro;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace net = kavoro::net;

enum Phase : std::int64_t { kMidBody = 0, kAwaitingAnswer = 1 };

RawHttpServer::Reply ReplyFor(Phase phase) {
  if (phase == kMidBody) {
    return RawHttpServer::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", std::string(16, 'x'),
                                  300ms);
  }
  return [](const RecordedRequest&, RawConnection& connection) { connection.Stall(); };
}

void BM_CancelToReturn(benchmark::State& state) {
  const auto phase = static_cast<Phase>(state.range(0));
  RawHttpServer server(ReplyFor(phase));
  net::ClientSettings settings;
  settings.proxy.kind = net::ProxyRule::Kind::Direct;
  auto client = net::MakeHttpClient(settings);
  if (!client) {
    state.SkipWithError("no client");
    return;
  }
  double slowest = 0;
  for (auto _ : state) {
    net::CancelToken token;
    std::mutex mutex;
    std::condition_variable arrived;
    bool bodyArrived = false;
    net::Request request;
    request.url = *net::ReadUrl(server.Url("/big"));
    request.cancel = &token;
    request.progress = [&](const net::Progress&) {
      std::lock_guard lock(mutex);
      bodyArrived = true;
      arrived.notify_all();
    };
    net::Result result;
    Clock::time_point returned;
    const std::size_t before = server.Requests().size();
    std::thread sender([&] {
      result = (*client)->Send(request);
      returned = Clock::now();
    });
    if (phase == kMidBody) {
      std::unique_lock lock(mutex);
      arrived.wait_for(lock, 10s, [&] { return bodyArrived; });
    } else {
      server.WaitForRequests(before + 1);
    }
    // Into the pause between two pieces, or well into the wait.
    std::this_thread::sleep_for(100ms);
    const Clock::time_point cancelled = Clock::now();
    token.Cancel();
    sender.join();
    if (result || result.error().code != net::ErrorCode::Cancelled) {
      state.SkipWithError("the request did not end as cancelled");
      break;
    }
    const std::chrono::duration<double> span = returned - cancelled;
    state.SetIterationTime(span.count());
    slowest = std::max(slowest, span.count() * 1000);
  }
  state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_CancelToReturn)
    ->ArgName("awaiting_answer")
    ->Arg(kMidBody)
    ->Arg(kAwaitingAnswer)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

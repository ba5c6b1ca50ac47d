// FindText, SplitText and ReplaceSubtext over a 16 MB page, beside
// std::string_view::find on the same data. Every operation should be linear.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/text/mixed_page.h"
#include "runtime/text/text.h"

using namespace kavoro;

namespace {

// 16 << 20 is 16,777,216 bytes; the marker sits about 4096 bytes before the end, so each search
// scans nearly the whole page.
constexpr std::size_t kPageSize = 16 << 20;
constexpr char kMarker[] = "<a id=\"downs\" href=\"";

const Text& Page() {
  // Built once on first call and shared by every benchmark here; BM_StringViewFind runs first and
  // calls it before its timed loop, so the build stays out of the timings.
  static const Text page(MakeMixedPage(kPageSize, "<a id=\"downs\" href=\"http://dl/x\">", 4096));
  return page;
}

void BM_StringViewFind(benchmark::State& state) {
  const std::string_view page = Page().View();
  for (auto _ : state) benchmark::DoNotOptimize(page.find(kMarker));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_StringViewFind)->Unit(benchmark::kMillisecond);

void BM_FindText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FindText(Page(), kMarker));
  // Throughput is counted over the whole page, the same basis as BM_StringViewFind, so the rates
  // compare directly.
  state.SetBytesProcessed(state.iterations() * TextLength(Page()));
}
BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);

void BM_FindTextIgnoringCase(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FindText(Page(), kMarker, 0, true));
  state.SetBytesProcessed(state.iterations() * TextLength(Page()));
}
BENCHMARK(BM_FindTextIgnoringCase)->Unit(benchmark::kMillisecond);

void BM_SplitTextByLineBreak(benchmark::State& state) {
  // Every line of the page ends in CR LF, so the split yields one piece per line of six pieces,
  // plus the tail.
  for (auto _ : state) benchmark::DoNotOptimize(SplitText(Page(), "\r\n"));
  state.SetBytesProcessed(state.iterations() * TextLength(Page()));
}
BENCHMARK(BM_SplitTextByLineBreak)->Unit(benchmark::kMillisecond);

void BM_ReplaceSubtext(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceSubtext(Page(), "文件", "file", {}, {}, true));
  state.SetBytesProcessed(state.iterations() * TextLength(Page()));
}
BENCHMARK(BM_ReplaceSubtext)->Unit(benchmark::kMillisecond);

}  // namespace

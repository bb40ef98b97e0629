// The cost of the step history: bench/cpu_loop.kit's program run through
// the frame loop with the history recording (as the kit always does) and
// without it, the bytes the history holds for each instruction it can
// undo, and the time a step back takes. The history may cost a run of the
// kit at most half its speed. The same for the exact 8085 at a million
// instructions a frame, whose tight loop the history gives up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_kit.h"

namespace {

using bench::BenchKit;

// Ten instructions a frame; Arg 1 with the history, 0 without.
void BM_RunHistory(benchmark::State& state) {
  BenchKit kit(CpuModel::kKit, "kit", state.range(0) != 0);
  // Past the first 150 steps (the trace) and a full ring.
  for (int i = 0; i < 20000; ++i) kit.Frame();
  for (auto _ : state) kit.Frame();
  if (!kit.app->main()->exicuter->RunExecute) state.SkipWithError("the run ended");
  state.counters["instructions"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10, benchmark::Counter::kIsRate);
  const debug::History& h = kit.app->main()->debugger->historyRing();
  if (h.steps() > 0) {
    state.counters["steps"] = static_cast<double>(h.steps());
    state.counters["bytes_per_step"] = static_cast<double>(h.bytesUsed()) / static_cast<double>(h.steps());
    state.counters["reserved_per_step"] = static_cast<double>(h.bytesReserved()) / static_cast<double>(h.steps());
  }
}
BENCHMARK(BM_RunHistory)->Arg(0)->Arg(1);

// The two side by side, frame for frame, so that both see the same load of
// the machine: `slowdown` is the time a frame takes with the history over
// the time without it (the kit aims at 2 or less).
void BM_HistorySlowdown(benchmark::State& state) {
  BenchKit off(CpuModel::kKit, "kit", false), on(CpuModel::kKit, "kit", true);
  for (int i = 0; i < 20000; ++i) {
    off.Frame();
    on.Frame();
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration tOff{}, tOn{};
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int i = 0; i < 16; ++i) off.Frame();
    const auto b = Clock::now();
    for (int i = 0; i < 16; ++i) on.Frame();
    tOn += Clock::now() - b;
    tOff += b - a;
  }
  state.counters["slowdown"] = static_cast<double>(tOn.count()) / static_cast<double>(tOff.count());
}
BENCHMARK(BM_HistorySlowdown);

// The exact 8085 at a million instructions a frame (as `speed 1000000`),
// with the history and without: without it (and no breakpoint) the frame
// runs its steps in the model's tight loop.
void BM_ExactRunHistory(benchmark::State& state) {
  BenchKit kit(CpuModel::kIntel8085, "1000000", state.range(0) != 0);
  Exicuter& x = *kit.app->main()->exicuter;
  kit.Frame();
  for (auto _ : state) kit.Frame();
  if (!x.RunExecute) state.SkipWithError("the run ended");
  state.counters["instructions"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactRunHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Undoing 100,000 instructions, one step back at a time.
void BM_StepBack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchKit kit;
    for (int i = 0; i < 10000; ++i) kit.Frame();
    state.ResumeTiming();
    for (int i = 0; i < 100000; ++i) kit.app->main()->debugger->Back(1);
  }
  state.counters["steps_back"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepBack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

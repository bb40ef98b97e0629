// The processor through the frame loop: ten instructions a frame, each with
// the register panel, the trace (its first 150 lines) and the panel's
// address and opcode, and memory through the preference store's map, as a
// run on the kit does it. The program is bench/cpu_loop.kit's. The kit
// aims at 5 M instructions a second or more on one core here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_kit.h"

namespace {

using bench::BenchKit;

void BM_RunThroughFrames(benchmark::State& state) {
  BenchKit kit;
  for (auto _ : state) kit.Frame();
  if (!kit.app->main()->exicuter->RunExecute) state.SkipWithError("the run ended");
  state.counters["instructions"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunThroughFrames);

// The exact 8085 on the kit's board (memory through the store's cell
// cache and `save`), at the kit's ten instructions a frame and at 100,000.
void BM_ExactThroughFrames(benchmark::State& state) {
  const int64_t perFrame = state.range(0);
  BenchKit kit(CpuModel::kIntel8085, perFrame == 10 ? "kit" : std::to_string(perFrame).c_str());
  for (auto _ : state) kit.Frame();
  if (!kit.app->main()->exicuter->RunExecute) state.SkipWithError("the run ended");
  state.counters["instructions"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(perFrame),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactThroughFrames)->Arg(10)->Arg(100000);

// The first frames of a run, where every step also writes its trace line.
void BM_RunWithTrace(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchKit kit;
    state.ResumeTiming();
    for (int i = 0; i < 15; ++i) kit.Frame();
  }
  state.counters["instructions"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 150, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunWithTrace);

}  // namespace

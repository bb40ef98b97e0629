// The kit's model against the plain integer core (plain_core.h) on the
// same program, side by side in one run: the kit as `kit85 script` runs
// bench/cpu_loop.kit (a headless kit, memory in the store's map, ten
// instructions a frame with the register panel, the trace and the panel's
// digits), with the step history recording (as the kit ships) and without
// it. The two take turns, a slice each, so that both see the same load of
// the machine; `kit/plain` is the kit's instructions a second over the
// plain core's. The kit aims at 0.1 or more with the history, 0.15 or more
// without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_kit.h"
#include "plain_core.h"

namespace {

using bench::BenchKit;
using bench::PlainCore;

// history 1: with the history; 0: without. steps 10: the kit's pace (the
// goals are judged there); larger: that many instructions a frame, which
// leaves out the frame's own work (the panel, the digits, the engine).
void BM_KitAgainstPlain(benchmark::State& state) {
  constexpr uint64_t kPlainSlice = 20'000'000;
  const bool history = state.range(0) != 0;
  const int64_t perFrame = state.range(1);
  const int kFrames = static_cast<int>(200'000 / perFrame);  // the kit's slice: 200,000 instructions
  BenchKit kit(CpuModel::kKit, perFrame == 10 ? "kit" : std::to_string(perFrame).c_str(), history);
  auto plain = std::make_unique<PlainCore>();
  // Past the first 150 steps (the trace) and, with the history, a full ring.
  for (int64_t i = 0; i < 200'000 / perFrame; ++i) kit.Frame();
  using Clock = std::chrono::steady_clock;
  double plainSeconds = 0, kitSeconds = 0;
  uint64_t plainDone = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    plainDone += plain->Run(kPlainSlice);
    const auto t1 = Clock::now();
    for (int i = 0; i < kFrames; ++i) kit.Frame();
    const auto t2 = Clock::now();
    plainSeconds += std::chrono::duration<double>(t1 - t0).count();
    kitSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(plain->a);
  if (!kit.app->main()->exicuter->RunExecute) state.SkipWithError("the run ended");
  if (plainDone != static_cast<uint64_t>(state.iterations()) * kPlainSlice) state.SkipWithError("the plain core stopped");
  const double kitMips = static_cast<double>(state.iterations()) * kFrames * static_cast<double>(perFrame) / kitSeconds / 1e6;
  const double plainMips = static_cast<double>(plainDone) / plainSeconds / 1e6;
  state.counters["kit_MIPS"] = kitMips;
  state.counters["plain_MIPS"] = plainMips;
  state.counters["kit/plain"] = kitMips / plainMips;
  if (perFrame == 10) state.counters["goal"] = history ? 0.1 : 0.15;
}
BENCHMARK(BM_KitAgainstPlain)
    ->ArgNames({"history", "steps"})
    ->Args({1, 10})
    ->Args({0, 10})
    ->Args({1, 10000})
    ->Args({0, 10000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

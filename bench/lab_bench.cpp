// The bench's cost to the processor: the exact 8085 at its top speed (a
// million instructions a frame, no history: the frame's tight loop) with
// an 8255 and an 8253 on the bus, the 8253 making a 1 kHz square wave into
// the buzzer, against the same kit without them. `speed` is the rate with
// the chips over the rate without, frame for frame (the kit aims at 0.75
// or more).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_kit.h"

namespace {

using bench::BenchKit;

void Attach(BenchKit& kit) {
  lab::Bench& b = *kit.app->main()->bench;
  for (const char* line : {"device 8255 80", "device 8253 84", "wire leds 8255@80.A", "wire buzzer 8253@84.OUT0"})
    b.Command(line);
  lab::Bus& bus = b.bus();
  bus.Out(0x83, 0x80);
  bus.Out(0x87, 0x36);  // counter 0, mode 3, 1536: 1 kHz at 1.536 MHz
  bus.Out(0x84, 0x00);
  bus.Out(0x84, 0x06);
}

double Instructions(BenchKit& kit) { return static_cast<double>(kit.app->main()->exicuter->exactModelRegisters()->instructions); }

void BM_ExactWithChips(benchmark::State& state) {
  BenchKit kit(CpuModel::kIntel8085, "1000000", false);
  if (state.range(0) != 0) Attach(kit);
  kit.Frame();
  const double before = Instructions(kit);
  for (auto _ : state) kit.Frame();
  if (!kit.app->main()->exicuter->RunExecute) state.SkipWithError("the run ended");
  state.counters["instructions"] = benchmark::Counter(Instructions(kit) - before, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactWithChips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChipsSpeed(benchmark::State& state) {
  BenchKit off(CpuModel::kIntel8085, "1000000", false), on(CpuModel::kIntel8085, "1000000", false);
  Attach(on);
  off.Frame();
  on.Frame();
  using Clock = std::chrono::steady_clock;
  Clock::duration tOff{}, tOn{};
  for (auto _ : state) {
    const auto a = Clock::now();
    off.Frame();
    const auto b = Clock::now();
    on.Frame();
    tOn += Clock::now() - b;
    tOff += b - a;
  }
  state.counters["speed"] = static_cast<double>(tOff.count()) / static_cast<double>(tOn.count());
  state.counters["bench_ms"] =
      static_cast<double>(on.app->main()->bench->bus().now()) / 3072.0;  // processor time the chips saw
}
BENCHMARK(BM_ChipsSpeed)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

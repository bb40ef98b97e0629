// The exact 8085 (i8085/i8085.h) on the benchmark's program, beside the
// plain integer core (plain_core.h). Both run the same program on the
// same machine in one run, in short slices that take turns (plain, exact,
// exact, plain, ...), so that a change of the machine's load in the middle
// of a slice pair touches both alike. Each pair of slices gives a ratio of
// their times; `exact/plain` is the median of those ratios (a slice that a
// busy machine preempted is an outlier the median ignores), with the
// quartiles beside it (`q1`, `q3`) to show the spread. The target is 0.8 or
// more. The MIPS counters are from the totals of each core's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "i8085/cpm_board.h"
#include "i8085/i8085.h"
#include "isa/loop_program.h"
#include "plain_core.h"

namespace {

struct ExactMachine {
  cpm::Board board;
  i8085::Core<cpm::Board> cpu{board};
};

void BM_ExactAgainstPlain(benchmark::State& state) {
  // About a fifth of a millisecond a slice: long against the clock's
  // reading, short against the machine's changes of load.
  constexpr int kSlice = 100'000;
  auto plain = std::make_unique<bench::PlainCore>();
  auto exact = std::make_unique<ExactMachine>();
  loop_program::Load(exact->board.mem);
  exact->cpu.regs.pc = loop_program::kStart;
  using Clock = std::chrono::steady_clock;
  const auto runPlain = [&] {
    const auto t0 = Clock::now();
    plain->Run(kSlice);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  const auto runExact = [&] {
    const auto t0 = Clock::now();
    exact->cpu.Run(kSlice, [](const i8085::Registers&) { return false; });
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  // Both warmed up: their code and the memory in the caches.
  runPlain();
  runExact();
  double plainSeconds = 0, exactSeconds = 0;
  std::vector<double> ratios;
  bool plainFirst = true;
  for (auto _ : state) {
    double p, e;
    if (plainFirst) {
      p = runPlain();
      e = runExact();
    } else {
      e = runExact();
      p = runPlain();
    }
    plainFirst = !plainFirst;
    plainSeconds += p;
    exactSeconds += e;
    ratios.push_back(p / e);
  }
  benchmark::DoNotOptimize(plain->a);
  benchmark::DoNotOptimize(exact->cpu.regs.r);
  if (plain->cycles != exact->cpu.regs.cycles || plain->a != exact->cpu.regs.a())
    state.SkipWithError("the two cores disagree");
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1))]; };
  const double n = static_cast<double>(state.iterations()) * kSlice;
  state.counters["plain_MIPS"] = n / plainSeconds / 1e6;
  state.counters["exact_MIPS"] = n / exactSeconds / 1e6;
  state.counters["exact/plain"] = at(0.5);
  state.counters["q1"] = at(0.25);
  state.counters["q3"] = at(0.75);
  state.counters["goal"] = 0.8;
}
BENCHMARK(BM_ExactAgainstPlain)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

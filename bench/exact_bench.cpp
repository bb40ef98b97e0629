// The exact 8085 (i8085/i8085.h) on the benchmark's program, beside the
// plain integer core (plain_core.h). Both run the same program on the
// same machine in one run, a slice each in turn; the counters give each
// one's instructions a second and their ratio (exact / plain; the target
// is 0.8 or more).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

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
  constexpr int kSlice = 1'000'000;
  auto plain = std::make_unique<bench::PlainCore>();
  auto exact = std::make_unique<ExactMachine>();
  loop_program::Load(exact->board.mem);
  exact->cpu.regs.pc = loop_program::kStart;
  double plainSeconds = 0, exactSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    plain->Run(kSlice);
    auto t1 = Clock::now();
    exact->cpu.Run(kSlice, [](const i8085::Registers&) { return false; });
    auto t2 = Clock::now();
    plainSeconds += std::chrono::duration<double>(t1 - t0).count();
    exactSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(plain->a);
  benchmark::DoNotOptimize(exact->cpu.regs.r);
  if (plain->cycles != exact->cpu.regs.cycles || plain->a != exact->cpu.regs.a())
    state.SkipWithError("the two cores disagree");
  const double n = static_cast<double>(state.iterations()) * kSlice;
  state.counters["plain_MIPS"] = n / plainSeconds / 1e6;
  state.counters["exact_MIPS"] = n / exactSeconds / 1e6;
  state.counters["exact/plain"] = plainSeconds / exactSeconds;
  state.counters["goal"] = 0.8;
}
BENCHMARK(BM_ExactAgainstPlain)->Unit(benchmark::kMillisecond);

}  // namespace

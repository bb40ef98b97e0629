// The exact 8085 (cpu/i8085.h) on the benchmark's program, beside a plain
// integer 8085 core written here: only the instructions the program uses,
// registers as bytes, flags computed as the 8085 computes S, Z, AC, P and
// CY, memory a bare array. Both run the same program on the same machine
// in one run; the counters give each one's instructions a second and
// their ratio (exact / plain; the target is 0.5 or more).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "i8085/cpm_board.h"
#include "i8085/i8085.h"
#include "isa/loop_program.h"

namespace {

// The reference: as simple a core as the program allows.
struct PlainCore {
  std::array<uint8_t, 0x10000> mem{};
  uint8_t a = 0, b = 0, c = 0, h = 0, l = 0;
  bool s = false, z = false, ac = false, p = false, cy = false;
  uint16_t pc = 0, sp = 0;
  uint64_t cycles = 0;

  static bool Parity(uint8_t v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (v & 1) == 0;
  }
  void Szp(uint8_t v) {
    s = v & 0x80;
    z = v == 0;
    p = Parity(v);
  }
  uint16_t Word() {
    const uint16_t w = static_cast<uint16_t>(mem[pc] | mem[static_cast<uint16_t>(pc + 1)] << 8);
    pc = static_cast<uint16_t>(pc + 2);
    return w;
  }
  void Add(uint8_t v) {
    const unsigned r = a + v;
    ac = ((a & 0xF) + (v & 0xF)) > 0xF;
    cy = r > 0xFF;
    a = static_cast<uint8_t>(r);
    Szp(a);
  }
  void Step() {
    const uint8_t op = mem[pc++];
    switch (op) {
      case 0x21: l = mem[pc], h = mem[static_cast<uint16_t>(pc + 1)], pc = static_cast<uint16_t>(pc + 2), cycles += 10; break;
      case 0x7E: a = mem[static_cast<uint16_t>(h << 8 | l)], cycles += 7; break;
      case 0xC6: Add(mem[pc++]), cycles += 7; break;
      case 0xCD: {
        const uint16_t t = Word();
        mem[--sp] = static_cast<uint8_t>(pc >> 8);
        mem[--sp] = static_cast<uint8_t>(pc);
        pc = t;
        cycles += 18;
        break;
      }
      case 0x77: mem[static_cast<uint16_t>(h << 8 | l)] = a, cycles += 7; break;
      case 0x2C: ac = (l & 0xF) == 0xF, ++l, Szp(l), cycles += 4; break;
      case 0x3A: a = mem[Word()], cycles += 13; break;
      case 0x32: mem[Word()] = a, cycles += 13; break;
      case 0xC3: pc = Word(), cycles += 10; break;
      case 0x47: b = a, cycles += 4; break;
      case 0x0D: ac = (c & 0xF) != 0, --c, Szp(c), cycles += 4; break;
      case 0x80: Add(b), cycles += 4; break;
      case 0xA9: a ^= c, Szp(a), ac = cy = false, cycles += 4; break;
      case 0xC9: pc = static_cast<uint16_t>(mem[sp] | mem[static_cast<uint16_t>(sp + 1)] << 8), sp = static_cast<uint16_t>(sp + 2), cycles += 10; break;
      default: pc = 0xFFFF; break;
    }
  }
};

struct ExactMachine {
  cpm::Board board;
  i8085::Core<cpm::Board> cpu{board};
};

void BM_ExactAgainstPlain(benchmark::State& state) {
  constexpr int kSlice = 1'000'000;
  auto plain = std::make_unique<PlainCore>();
  auto exact = std::make_unique<ExactMachine>();
  loop_program::Load(plain->mem);
  loop_program::Load(exact->board.mem);
  plain->pc = exact->cpu.regs.pc = loop_program::kStart;
  double plainSeconds = 0, exactSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kSlice; ++i) plain->Step();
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
}
BENCHMARK(BM_ExactAgainstPlain)->Unit(benchmark::kMillisecond);

}  // namespace

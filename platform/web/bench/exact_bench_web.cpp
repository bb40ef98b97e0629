// The browser benchmark's entry point: the exact 8085 on the benchmark's
// program over a bare 64 KiB memory, as bench/exact_bench.cpp runs it
// natively. bench/exact_web.mjs calls it in Chromium, from a module of its
// own beside the page.
#include <emscripten.h>

#include <memory>

#include "i8085/cpm_board.h"
#include "i8085/i8085.h"
#include "isa/loop_program.h"

extern "C" {

// Runs `instructions` instructions (in millions) and returns the time they
// took in milliseconds.
EMSCRIPTEN_KEEPALIVE double kit85_bench_exact(int millions) {
  struct Machine {
    cpm::Board board;
    i8085::Core<cpm::Board> cpu{board};
  };
  auto m = std::make_unique<Machine>();
  loop_program::Load(m->board.mem);
  m->cpu.regs.pc = loop_program::kStart;
  const double t0 = emscripten_get_now();
  for (int i = 0; i < millions; ++i) m->cpu.Run(1'000'000, [](const i8085::Registers&) { return false; });
  const double t1 = emscripten_get_now();
  return m->cpu.regs.instructions == static_cast<uint64_t>(millions) * 1'000'000 ? t1 - t0 : -1;
}

}  // extern "C"

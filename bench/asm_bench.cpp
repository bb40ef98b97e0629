// Assembling a 10,000-line source: labels, EQUs, every operand form,
// expressions, DB strings and forward references, as a long lab program
// would have them. The target is at most 20 ms for the whole assembly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "asm/assembler.h"
#include "asm/limits.h"

namespace {

std::string TenThousandLines() {
  std::string s = "; generated\nBASE\tEQU\t1000H\nCOUNT\tEQU\t10\n\tORG\tBASE\n";
  int lines = 4;
  for (int block = 0; lines < 10000; ++block) {
    const std::string n = std::to_string(block);
    s += "L" + n + ":\tMVI\tA,(COUNT*2+" + n + " MOD 7) AND 0FFH\t; load\n";
    s += "\tLXI\tH,DATA" + n + "\n";
    s += "\tMOV\tB,M\n";
    s += "\tADD\tB\n";
    s += "\tCPI\t'A'\n";
    s += "\tJNZ\tL" + std::to_string(block + 1) + "\t; forward\n";
    s += "\tCALL\tSUB" + n + "\n";
    s += "\tOUT\t18H\n";
    s += "DATA" + n + ":\tDB\t1,2,3,'text',HIGH($+4),LOW $\n";
    s += "SUB" + n + "\tDW\tL" + n + ",DATA" + n + "+1\n";
    lines += 10;
  }
  s += "L" + std::to_string((lines - 4) / 10) + ":\tHLT\n\tEND\tBASE\n";
  return s;
}

void BM_Assemble10000Lines(benchmark::State& state) {
  const std::string source = TenThousandLines();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const asm85::Assembly a = asm85::Assemble(source);
    if (!a.ok()) {
      state.SkipWithError(a.errors.front().message.c_str());
      return;
    }
    bytes = a.ByteCount();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Assemble10000Lines)->Unit(benchmark::kMillisecond);

// The largest sources an assembly takes (asm/limits.h), of nothing but
// blank lines and of nothing but NOPs (65,536 placed, the rest errors past
// FFFFh, of which the first 100 are listed): the work is bounded by the
// cap, and the memory by what the program holds. Targets: under 1 s each,
// and the peak memory (the "peak_rss_kb" counter) under 64 MiB beside the
// source itself.
std::size_t PeakRssKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  std::size_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmHWM: %zu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

void AssembleAtTheCap(benchmark::State& state, const std::string& line) {
  std::string source;
  source.reserve(asm85::kMaxSourceBytes);
  while (source.size() + line.size() <= asm85::kMaxSourceBytes) source += line;
  std::size_t errors = 0;
  for (auto _ : state) {
    const asm85::Assembly a = asm85::Assemble(source);
    errors = a.errors.size() + a.moreErrors;
    benchmark::DoNotOptimize(errors);
  }
  state.counters["errors"] = static_cast<double>(errors);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void BM_AssembleBlankLinesAtTheCap(benchmark::State& state) { AssembleAtTheCap(state, "\n"); }
BENCHMARK(BM_AssembleBlankLinesAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AssembleNopsAtTheCap(benchmark::State& state) { AssembleAtTheCap(state, "\tNOP\n"); }
BENCHMARK(BM_AssembleNopsAtTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

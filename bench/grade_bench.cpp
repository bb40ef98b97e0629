// Grading a class: submissions graded a second, on one thread and on one
// thread a processor, for the example task (three cases) and a class of
// 300 that hands in every kind of program (right, wrong, never stopping
// within the task's 10,000 steps, not assembling, writing outside its
// cells, counting on zeroed registers). The target: a class of 300 well
// under 30 s; a thousand in seconds.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "grade_toml.h"

namespace {

const std::string kSource = KIT85_SOURCE_DIR;

std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Class(std::size_t n) {
  const std::string kinds[] = {
      kSource + "/examples/grading/add8-right.asm",       kSource + "/examples/grading/add8-wrong.asm",
      kSource + "/tests/fixtures/grade/never-stops.asm",   kSource + "/tests/fixtures/grade/typo.asm",
      kSource + "/tests/fixtures/grade/writes-outside.asm", kSource + "/tests/fixtures/grade/assumes-zero.asm"};
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < n; ++i) paths.push_back(kinds[i % 6]);
  return paths;
}

void BM_GradeClassOf300(benchmark::State& state) {
  const grade::TaskRead task = cli::ReadTaskToml(Slurp(kSource + "/examples/grading/add8.toml"), "add8.toml");
  if (!task.ok()) {
    state.SkipWithError(task.error.message.c_str());
    return;
  }
  const std::vector<std::string> paths = Class(300);
  const unsigned jobs = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const auto results = cli::GradeFiles(*task.task, paths, 1, jobs, nullptr);
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["submissions/s"] =
      benchmark::Counter(static_cast<double>(paths.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["threads"] = jobs;
}
BENCHMARK(BM_GradeClassOf300)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

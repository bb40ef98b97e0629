// The processor through the frame loop: ten instructions a frame, each with
// the register panel, the trace (its first 150 lines) and the panel's
// address and opcode, and memory through the preference store's map, as a
// run on the kit does it. The program is bench/cpu_loop.kit's. The kit
// aims at 5 M instructions a second or more on one core here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/kit_app.h"
#include "engine/pref_store.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"

namespace {

const char* const kProgram[][2] = {
    {"2000", "21 00 30 7E C6 07 CD 20 20 77 2C 3A 00 30 32 01 30 C3 03 20"},
    {"2020", "47 0D 80 A9 C9"},
};

struct BenchKit {
  engine::MemoryPrefStore store;
  native::HeadlessPlatform platform;
  native::LocalAdService ads;
  std::unique_ptr<KitApp> app;
  uint64_t frames = 0;

  explicit BenchKit(CpuModel model = CpuModel::kKit, const char* speed = "kit")
      : app(std::make_unique<KitApp>(platform, store, ads)) {
    app->BootMain();
    app->main()->exicuter->SetModel(model, false);
    app->main()->exicuter->SetSpeed(speed, false);
    Dat& dat = *app->main()->dat;
    for (const auto& [start, bytes] : kProgram) {
      int32_t a = Hexconverter::Tointeger(start);
      const std::string text = bytes;
      for (std::size_t i = 0; i + 1 < text.size(); i += 3) dat.save(Hexconverter::Tohexadecimal4D(a++), text.substr(i, 2));
    }
    engine::Engine& e = app->engine();
    e.Press("GO");
    for (const char* k : {"key2", "key0", "key0", "key0"}) e.Press(k);
    e.Press("Fill");
  }
  void Frame() {
    app->engine().RunFrame(static_cast<double>(frames) / 64.0);
    ++frames;
  }
};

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

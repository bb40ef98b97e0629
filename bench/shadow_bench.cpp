// The shadow 8085's cost: the kit's model running a program on which it
// and an 8085 agree (moves, loads and stores, a call with a push and a pop,
// so that the shadow compares every step and never stops), with the shadow
// on and off, side by side in one run: the two take turns, a slice each.
// `on/off` is the kit's instructions a second with the shadow over those
// without; the goal is 0.5 or more. With the shadow off the kit's steps
// cost one early return of the scope each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "app/kit_app.h"
#include "engine/pref_store.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"

namespace {

// 2000 LXI H,3000; 2003 MOV A,M; INX H; MOV M,A; CALL 2020; STA 3001;
// DCX H; JMP 2003. 2020 PUSH H; XCHG; POP H; RET.
const char* const kProgram[][2] = {
    {"2000", "21 00 30 7E 23 77 CD 20 20 32 01 30 2B C3 03 20"},
    {"2020", "E5 EB E1 C9"},
};

struct Kit {
  engine::MemoryPrefStore store;
  native::HeadlessPlatform platform;
  native::LocalAdService ads;
  std::unique_ptr<KitApp> app;
  uint64_t frames = 0;

  explicit Kit(bool shadow) : app(std::make_unique<KitApp>(platform, store, ads)) {
    app->BootMain();
    MainScene& m = *app->main();
    m.exicuter->SetSpeed("1000", false);
    Dat& dat = *m.dat;
    for (const auto& [start, bytes] : kProgram) {
      int32_t a = Hexconverter::Tointeger(start);
      const std::string text = bytes;
      for (std::size_t i = 0; i + 1 < text.size(); i += 3) dat.save(Hexconverter::Tohexadecimal4D(a++), text.substr(i, 2));
    }
    m.scope->SetShadow(*m.exicuter, shadow);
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

void BM_ShadowOnAgainstOff(benchmark::State& state) {
  constexpr int kFrames = 200;  // 200,000 instructions a slice
  Kit on(true), off(false);
  for (int i = 0; i < 200; ++i) {
    on.Frame();
    off.Frame();
  }
  using Clock = std::chrono::steady_clock;
  double onSeconds = 0, offSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) off.Frame();
    const auto t1 = Clock::now();
    for (int i = 0; i < kFrames; ++i) on.Frame();
    const auto t2 = Clock::now();
    offSeconds += std::chrono::duration<double>(t1 - t0).count();
    onSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  if (!on.app->main()->exicuter->RunExecute || !off.app->main()->exicuter->RunExecute) state.SkipWithError("a run ended");
  if (on.app->main()->scope->DivergedJson() != "null") state.SkipWithError("the shadow parted from the kit");
  const double steps = static_cast<double>(state.iterations()) * kFrames * 1000;
  state.counters["off_MIPS"] = steps / offSeconds / 1e6;
  state.counters["on_MIPS"] = steps / onSeconds / 1e6;
  state.counters["on/off"] = offSeconds / onSeconds;
  state.counters["goal"] = 0.5;
}
BENCHMARK(BM_ShadowOnAgainstOff)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

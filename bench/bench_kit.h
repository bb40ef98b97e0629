// The benchmarks' kit: a headless kit booted into the main scene with
// bench/cpu_loop.kit's program in memory and a run of it started (GO 2000
// EXEC), on the selected processor model and speed, with or without the
// step history. Frame() runs one frame at the script clock's 64 a second,
// as a long `frame N` of kit85 script does.
#pragma once

#include <memory>
#include <string>

#include "app/kit_app.h"
#include "engine/pref_store.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"

namespace bench {

inline const char* const kProgram[][2] = {
    {"2000", "21 00 30 7E C6 07 CD 20 20 77 2C 3A 00 30 32 01 30 C3 03 20"},
    {"2020", "47 0D 80 A9 C9"},
};

struct BenchKit {
  engine::MemoryPrefStore store;
  native::HeadlessPlatform platform;
  native::LocalAdService ads;
  std::unique_ptr<KitApp> app;
  uint64_t frames = 0;

  explicit BenchKit(CpuModel model = CpuModel::kKit, const char* speed = "kit", bool history = true)
      : app(std::make_unique<KitApp>(platform, store, ads)) {
    app->BootMain();
    app->main()->exicuter->SetModel(model, false);
    app->main()->exicuter->SetSpeed(speed, false);
    app->main()->debugger->SetRecording(history);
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
  // A frame of a long `frame N` of kit85 script: nothing looks at the
  // panel in between, and nothing runs between the frames.
  void Frame() {
    app->engine().RunFrame(static_cast<double>(frames) / 64.0, false, frames > 0);
    ++frames;
  }
};

}  // namespace bench

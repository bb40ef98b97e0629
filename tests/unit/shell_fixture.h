// A headless kit for the shell and tools tests: its own store, platform and
// advert service, frames at 64 a second as `kit85 script` runs them.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/kit_app.h"
#include "engine/pref_store.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"

struct ShellKit {
  static constexpr double kFramesPerSecond = 64.0;

  engine::MemoryPrefStore store;
  native::HeadlessPlatform platform;
  native::LocalAdService ads;
  std::unique_ptr<KitApp> app;
  uint64_t frames = 0;

  // A fresh app on the same store, platform and advert service, with the
  // clock back at 0.
  KitApp& Start() {
    app.reset();
    app = std::make_unique<KitApp>(platform, store, ads);
    frames = 0;
    return *app;
  }
  KitApp& Boot() {
    Start().Boot();
    return *app;
  }
  KitApp& BootMain() {
    Start().BootMain();
    return *app;
  }

  engine::Engine& engine() { return app->engine(); }
  engine::Ui& ui() { return engine().ui(); }
  const std::string& scene() { return engine().sceneName(); }

  double Now() const { return static_cast<double>(frames) / kFramesPerSecond; }
  void Frames(uint64_t n = 1) {
    for (uint64_t i = 0; i < n; ++i) {
      engine().RunFrame(static_cast<double>(frames) / kFramesPerSecond);
      ++frames;
    }
  }
  // Runs frames until the last one run had a frame time of at least t.
  void RunUntil(double t) {
    while (frames == 0 || static_cast<double>(frames - 1) / kFramesPerSecond < t) Frames();
  }

  void Press(const std::string& id) {
    if (!engine().Press(id)) throw std::runtime_error("no button " + id);
  }
  void Type(const std::string& id, const std::string& text) {
    if (!engine().Type(id, text)) throw std::runtime_error("no field " + id);
  }
};

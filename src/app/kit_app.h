// One running kit: the engine with its three scenes, and the objects of the
// main scene wired to each other and to the UI model. Nothing of the kit
// lives outside an instance, so tests make a fresh kit per case and one
// process can run many kits side by side.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "monitor/exicuter.h"
#include "debug/debugger.h"
#include "engine/ad_service.h"
#include "engine/engine.h"
#include "lab/bench.h"
#include "memory/dat.h"
#include "panel/display.h"
#include "scope/scope.h"
#include "shell/admob.h"
#include "shell/int_ads.h"
#include "shell/starter.h"
#include "tools/audiosettings.h"
#include "tools/externalconverter.h"
#include "tools/opcode.h"

// Fixed web links and advert unit identifiers: settings of the app, not
// stored and not editable by the user.
struct KitSettings {
  std::string helpLink = "help.html";
  std::string termsLink = "terms.html";
  std::string privacyLink = "privacy.html";
  std::string bannerUnit = "kit85-house-banner";
  std::string interstitialUnit = "kit85-house-interstitial";
};

// The objects of the main scene, valid while it is the current scene.
struct MainScene {
  std::unique_ptr<Dat> dat;
  // The lab bench on the processor's ports (empty: the kit as it is).
  std::unique_ptr<lab::Bench> bench;
  Exicuter* exicuter = nullptr;
  Display* display = nullptr;
  debug::Debugger* debugger = nullptr;
  std::unique_ptr<scope::Scope> scope;  // the bus, the flags' working, the shadow 8085
  std::array<Buttoncall*, 16> keys{};
  Starter* starter = nullptr;
  int_Ads* intAds = nullptr;
  Externalconverter* converter = nullptr;
  OPcode* opcode = nullptr;
  Audiosettings* audio = nullptr;
  AdMob* banner = nullptr;
};

class KitApp {
 public:
  static constexpr const char* kTermsScene = "terms";
  static constexpr const char* kLoadingScene = "loadi";
  static constexpr const char* kMainScene = "darkmode";

  KitApp(engine::Platform& platform, engine::PrefStore& store, engine::AdService& ads, KitSettings settings = {});
  ~KitApp();

  engine::Engine& engine() { return engine_; }
  const KitSettings& settings() const { return settings_; }

  // Opens on the terms screen, as the app does.
  void Boot();
  // Opens straight on the main scene, as after the terms and loading
  // screens (the headless kit).
  void BootMain();

  // The main scene's objects, or nullptr outside it.
  MainScene* main() { return main_.exicuter ? &main_ : nullptr; }

  // Another kit on the same store (another tab of the page) changed the
  // entry under key, which held `before` ("00" when missing): a panel that
  // shows that cell shows what the store now holds.
  void EntryChangedElsewhere(std::string_view key, std::string_view before);

  // The state of the main scene as one JSON object (the `state` line of
  // `kit85 script` and `state()` of the page).
  std::string StateJson();

  // Full-screen adverts shown since the app started (counted by int_Ads).
  int interstitialsShown = 0;

 private:
  void BuildTerms(engine::Scene& scene);
  void BuildLoading(engine::Scene& scene);
  void BuildMain(engine::Scene& scene);

  engine::Engine engine_;
  KitSettings settings_;
  MainScene main_;
};

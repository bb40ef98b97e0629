#include "app/kit_app.h"

#include "text/text_out.h"
#include "shell/agreement.h"
#include "shell/loadingscrn.h"

namespace {

const char* const kHexKeys = "0123456789ABCDEF";

}  // namespace

KitApp::KitApp(engine::Platform& platform, engine::PrefStore& store, engine::AdService& ads, KitSettings settings)
    : engine_(platform, store, ads), settings_(std::move(settings)) {
  engine_.RegisterScene(kTermsScene, [this](engine::Engine&, engine::Scene& scene) { BuildTerms(scene); });
  engine_.RegisterScene(kLoadingScene, [this](engine::Engine&, engine::Scene& scene) { BuildLoading(scene); });
  engine_.RegisterScene(kMainScene, [this](engine::Engine&, engine::Scene& scene) { BuildMain(scene); });
}

KitApp::~KitApp() { engine_.Close(); }

void KitApp::Boot() { engine_.SwitchScene(kTermsScene); }

void KitApp::BootMain() { engine_.SwitchScene(kMainScene); }

void KitApp::EntryChangedElsewhere(std::string_view key, std::string_view before) {
  if (main() == nullptr) return;
  // Another tab set or cleared breakpoints.
  if (key == debug::Breakpoints::kKey) main_.debugger->breakpoints().Load();
  if (key.size() != 8 || key.substr(4) != ".dat") return;
  main_.display->CellChangedElsewhere(key.substr(0, 4), before, engine_.store().GetString(key, "00"));
}

void KitApp::BuildTerms(engine::Scene& scene) {
  main_ = MainScene{};
  engine::Ui& ui = engine_.ui();
  auto& terms = scene.Add<agreement>(engine_, settings_.termsLink, settings_.privacyLink);
  ui.Button("viewTermsAndConditions").OnPress([&terms] { terms.viewTermsAndConditions(); });
  ui.Button("viewPrivacyPolicy").OnPress([&terms] { terms.viewPrivacyPolicy(); });
  ui.Button("accept").OnPress([&terms] { terms.accept(); });
  ui.Button("quit").OnPress([&terms] { terms.quit(); });
}

void KitApp::BuildLoading(engine::Scene& scene) {
  main_ = MainScene{};
  auto& loading = scene.Add<loadingscrn>(engine_);
  loading.loadi = &engine_.ui().Slider("loadi");
}

void KitApp::BuildMain(engine::Scene& scene) {
  engine::Ui& ui = engine_.ui();
  main_ = MainScene{};
  main_.dat = std::make_unique<Dat>(engine_.store());
  Dat& dat = *main_.dat;

  // The processor's update runs before the panel's repaint.
  auto& exicuter = scene.Add<Exicuter>(engine_, dat);
  auto& display = scene.Add<Display>(dat, exicuter);
  exicuter.SetDisplay(display);
  dat.SetErrorDisplay(&display);
  main_.exicuter = &exicuter;
  main_.display = &display;
  main_.bench = std::make_unique<lab::Bench>();
  exicuter.SetBus(&main_.bench->bus());

  // The debugger hears every step and every cell change.
  auto& debugger = scene.Add<debug::Debugger>(exicuter, display, dat, engine_.store());
  exicuter.SetStepHooks(&debugger);
  dat.SetObserver(&debugger);
  debugger.debugmsg = &ui.Label("debugmsg");
  main_.debugger = &debugger;
  main_.scope = std::make_unique<scope::Scope>();
  exicuter.SetStepObserver(main_.scope.get());

  const engine::Font* digit = ui.GetFont("digit");
  const engine::Font* segment = ui.GetFont("segment");
  engine::Label* digits[6];
  const char* digitIds[6] = {"M1", "M2", "M3", "M4", "D1", "D2"};
  for (int i = 0; i < 6; ++i) {
    digits[i] = &ui.Label(digitIds[i]);
    digits[i]->SetFont(digit);
  }
  display.M1 = digits[0];
  display.M2 = digits[1];
  display.M3 = digits[2];
  display.M4 = digits[3];
  display.D1 = digits[4];
  display.D2 = digits[5];
  display.nonstaticsevseg.assign(digits, digits + 6);
  display.extdigi = digit;
  display.extsevn = segment;

  exicuter.Ae = &ui.Label("Ae");
  exicuter.Be = &ui.Label("Be");
  exicuter.Ce = &ui.Label("Ce");
  exicuter.De = &ui.Label("De");
  exicuter.Ee = &ui.Label("Ee");
  exicuter.He = &ui.Label("He");
  exicuter.Le = &ui.Label("Le");
  exicuter.Flge = &ui.Label("Flge");
  exicuter.console = &ui.Label("console");
  exicuter.prgmrunblock = &ui.Object("prgmrunblock");
  exicuter.prgmrunblock->SetActive(false);
  exicuter.singlerunpannel = &ui.Object("singlerunpannel");
  exicuter.singlerunpannel->SetActive(false);
  exicuter.snglstpexctlog = &ui.Label("snglstpexctlog");
  exicuter.nextdat = &ui.Label("nextdat");

  for (int i = 0; i < 16; ++i) {
    auto& key = scene.Add<Buttoncall>(display, engine_.platform(), std::string(1, kHexKeys[i]), settings_.helpLink);
    main_.keys[i] = &key;
    ui.Button(std::string("key") + kHexKeys[i]).OnPress([&key] { key.callpress(); });
  }

  auto& starter = scene.Add<Starter>(engine_, dat);
  starter.getingrdy = &ui.Object("getingrdy");
  starter.getingrdy->SetActive(false);
  starter.settings = &ui.Object("settings");
  starter.settings->SetActive(false);
  main_.starter = &starter;

  auto& intAds = scene.Add<int_Ads>(engine_, settings_.interstitialUnit, &interstitialsShown);
  exicuter.intAd = &intAds;
  main_.intAds = &intAds;

  // The companion tools, after the kit itself.
  auto& converter = scene.Add<Externalconverter>(engine_.platform());
  converter.bincode = &ui.Input("bincode");
  converter.decicode = &ui.Input("decicode");
  converter.hexcode = &ui.Input("hexcode");
  converter.bincode->OnChange([&converter] { converter.binFormat(); });
  converter.decicode->OnChange([&converter] { converter.DeciFormat(); });
  converter.hexcode->OnChange([&converter] { converter.HexFormat(); });
  main_.converter = &converter;

  // The view opens on the first reference page.
  auto& opcode = scene.Add<OPcode>();
  opcode.cod1 = &ui.Object("cod1");
  opcode.code2 = &ui.Object("code2");
  opcode.cod3 = &ui.Object("cod3");
  opcode.code4 = &ui.Object("code4");
  opcode.csm = &ui.Object("csm");
  opcode.load1();
  main_.opcode = &opcode;

  auto& audio = scene.Add<Audiosettings>(engine_.store(), engine_.platform());
  audio.spriternd = &ui.Image("spriternd");
  main_.audio = &audio;

  auto& banner = scene.Add<AdMob>(engine_, settings_.bannerUnit);
  main_.banner = &banner;

  Buttoncall& helpKey = *main_.keys[0];

  const std::pair<const char*, std::function<void()>> ops[] = {
      {"GO", [&exicuter] { exicuter.GO(); }},
      {"Fill", [&exicuter] { exicuter.Fill(); }},
      {"StopExecution", [&exicuter] { exicuter.StopExecution(); }},
      {"SingleStepGo", [&exicuter] { exicuter.SingleStepGo(); }},
      {"snglnext", [&exicuter] { exicuter.snglnext(); }},
      {"stopSinglestep", [&exicuter, &debugger] {
         exicuter.stopSinglestep();
         debugger.EndStepping();
       }},
      {"stepback", [this, &debugger, &exicuter] {
         debugger.Back(1);
         main_.scope->Resync(exicuter);
       }},
      // The Debug tab's buttons: they say so when there is nothing to step.
      {"stepover", [&debugger] { debugger.PageStep(true); }},
      {"dbgstep", [&debugger] { debugger.PageStep(false); }},
      {"next", [&display] { display.next(); }},
      {"Pre", [&display] { display.Pre(); }},
      // The panel's resets end a run the debugger stopped, as SS END does.
      {"Reset", [&display, &debugger] {
         display.Reset();
         debugger.EndStepping();
       }},
      {"ResetRunning", [&display, &debugger] {
         display.ResetRunning();
         debugger.EndStepping();
       }},
      {"Relocate", [&display] { display.Relocate(); }},
      {"clearto00", [&display] { display.clearto00(); }},
      {"resetmenm", [&starter] { starter.resetmenm(); }},
      {"opensettings", [&starter] { starter.opensettings(); }},
      {"closesettings", [&starter] { starter.closesettings(); }},
      {"help", [&helpKey] { helpKey.help(); }},
      {"change", [&audio] { audio.change(); }},
      {"load1", [&opcode] { opcode.load1(); }},
      {"load2", [&opcode] { opcode.load2(); }},
      {"load3", [&opcode] { opcode.load3(); }},
      {"load4", [&opcode] { opcode.load4(); }},
      {"loadcsm", [&opcode] { opcode.loadcsm(); }},
  };
  for (const auto& [id, op] : ops) ui.Button(id).OnPress(op);
}



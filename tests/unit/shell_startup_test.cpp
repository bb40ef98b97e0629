// The start-up flow: the terms screen, the loading screen and the main
// scene's start-up marker, driven frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/stepped_load.h"
#include "shell_fixture.h"

namespace {

TEST(Terms, FirstStartShowsTheTermsAndWaits) {
  ShellKit kit;
  kit.Boot();
  kit.Frames(64 * 5);
  EXPECT_EQ(kit.scene(), "terms");
  EXPECT_FALSE(kit.store.HasKey("agree01"));
  EXPECT_EQ(kit.store.Size(), 0u);
  EXPECT_FALSE(kit.platform.quitRequested);
}

TEST(Terms, LinkButtonsOpenTheirPagesAndStay) {
  const struct {
    const char* button;
    std::string KitSettings::*link;
  } cases[] = {
      {"viewTermsAndConditions", &KitSettings::termsLink},
      {"viewPrivacyPolicy", &KitSettings::privacyLink},
  };
  for (const auto& c : cases) {
    ShellKit kit;
    kit.Boot();
    kit.Press(c.button);
    kit.Frames(2);
    EXPECT_EQ(kit.platform.links, std::vector<std::string>{kit.app->settings().*c.link}) << c.button;
    EXPECT_EQ(kit.scene(), "terms") << c.button;
    EXPECT_EQ(kit.store.Size(), 0u) << c.button;
  }
}

TEST(Terms, AcceptStoresAgreementThenLoadingWaitsOneSecond) {
  ShellKit kit;
  kit.Boot();
  kit.Frames(10);
  const double acceptedAt = kit.Now() - 1 / ShellKit::kFramesPerSecond;
  kit.Press("accept");
  EXPECT_EQ(kit.scene(), "loadi");
  const engine::PrefEntry* agree = kit.store.Find("agree01");
  ASSERT_NE(agree, nullptr);
  EXPECT_TRUE(agree->isInt);
  EXPECT_EQ(agree->intValue, 1);

  // The wait counts from the frame of the press.
  kit.RunUntil(acceptedAt + 1 - 1 / ShellKit::kFramesPerSecond);
  EXPECT_EQ(kit.scene(), "loadi");
  kit.Frames(1);
  EXPECT_EQ(kit.scene(), "darkmode");
  EXPECT_NE(kit.app->main(), nullptr);
}

TEST(Terms, QuitWritesNothingAndTheNextStartAsksAgain) {
  ShellKit kit;
  kit.Boot();
  kit.Press("quit");
  EXPECT_TRUE(kit.platform.quitRequested);
  EXPECT_EQ(kit.scene(), "terms");
  EXPECT_EQ(kit.store.Size(), 0u);
  kit.Boot();
  kit.Frames(3);
  EXPECT_EQ(kit.scene(), "terms");
}

TEST(Terms, AnyAgreementEntrySkipsTheTermsAtStart) {
  const struct {
    const char* what;
    bool isInt;
    int value;
  } cases[] = {{"accepted", true, 1}, {"zero", true, 0}, {"a string entry", false, 0}};
  for (const auto& c : cases) {
    ShellKit kit;
    if (c.isInt) {
      kit.store.SetInt("agree01", c.value);
    } else {
      kit.store.SetString("agree01", "no");
    }
    kit.Boot();
    EXPECT_EQ(kit.scene(), "loadi") << c.what;
  }
}

TEST(Terms, MemoryResetKeepsTheTermsAccepted) {
  ShellKit kit;
  kit.BootMain();
  kit.Press("resetmenm");
  kit.Boot();
  EXPECT_EQ(kit.scene(), "loadi");
}

// A load that is done at once and counts how often its progress is read.
class DoneAtOnce : public engine::SceneLoad {
 public:
  explicit DoneAtOnce(int& reads) : reads_(reads) {}
  float progress() const override {
    ++reads_;
    return 0.5f;
  }
  bool done() const override { return true; }

 private:
  int& reads_;
};

TEST(Loading, LoadDoneAtTheFirstCheckNeverSetsTheSlider) {
  ShellKit kit;
  kit.store.SetInt("agree01", 1);
  int reads = 0;
  kit.Start().engine().SetLoadFactory([&reads](const std::string&) { return std::make_unique<DoneAtOnce>(reads); });
  kit.app->Boot();
  kit.RunUntil(1 - 1 / ShellKit::kFramesPerSecond);
  EXPECT_EQ(kit.scene(), "loadi");
  EXPECT_EQ(kit.ui().Slider("loadi").value(), 0.0f);
  kit.Frames(1);
  EXPECT_EQ(kit.scene(), "darkmode");
  EXPECT_EQ(reads, 0);
}

TEST(Loading, SliderFollowsProgressOverNineTenthsUntilTheMainSceneFollows) {
  const struct {
    std::vector<float> progress;  // reported after each frame's advance
    std::vector<float> slider;    // shown after that frame
  } cases[] = {
      {{0.225f, 0.45f, 0.675f, 0.9f}, {0.25f, 0.5f, 0.75f, 1.0f}},
      {{0.45f, 0.9f, 0.95f, 1.0f}, {0.5f, 1.0f, 1.0f, 1.0f}},
      {{0.1f}, {0.1f / 0.9f}},
  };
  for (const auto& c : cases) {
    ShellKit kit;
    kit.store.SetInt("agree01", 1);
    const std::vector<float> steps = c.progress;
    kit.Start().engine().SetLoadFactory(
        [steps](const std::string&) { return std::make_unique<engine::SteppedSceneLoad>(steps); });
    kit.app->Boot();
    kit.RunUntil(1.0);  // the load begins: progress 0
    ASSERT_EQ(kit.scene(), "loadi");
    EXPECT_EQ(kit.ui().Slider("loadi").value(), 0.0f);
    for (std::size_t i = 0; i < c.slider.size(); ++i) {
      kit.Frames(1);
      ASSERT_EQ(kit.scene(), "loadi") << "frame " << i;
      EXPECT_FLOAT_EQ(kit.ui().Slider("loadi").value(), c.slider[i]) << "frame " << i;
    }
    EXPECT_FALSE(kit.store.HasKey("chkv03"));
    kit.Frames(1);
    EXPECT_EQ(kit.scene(), "darkmode");
    EXPECT_EQ(kit.store.GetInt("chkv03", -1), 1);
  }
}

TEST(Starter, MainSceneStartWritesTheMarkerOnlyWhenMissing) {
  const struct {
    bool present;
    int before;
    int after;
  } cases[] = {{false, 0, 1}, {true, 0, 0}, {true, 7, 7}};
  for (const auto& c : cases) {
    ShellKit kit;
    if (c.present) kit.store.SetInt("chkv03", c.before);
    kit.BootMain();
    EXPECT_EQ(kit.store.GetInt("chkv03", -1), c.after) << c.present << " " << c.before;
  }
}

// The page renders these ids; a scene that lacks one shows nothing there.
TEST(Scenes, EachSceneBuildsTheElementsThePageShows) {
  using K = engine::Element::Kind;
  const struct {
    const char* scene;
    std::vector<std::pair<const char*, K>> elements;
    std::vector<const char*> absent;
  } cases[] = {
      {"terms",
       {{"viewTermsAndConditions", K::Button}, {"viewPrivacyPolicy", K::Button}, {"accept", K::Button},
        {"quit", K::Button}},
       {"loadi", "M1"}},
      {"loadi", {{"loadi", K::Slider}}, {"accept", "M1"}},
      {"darkmode",
       {{"bincode", K::Input},       {"decicode", K::Input},    {"hexcode", K::Input},    {"cod1", K::Object},
        {"code2", K::Object},        {"cod3", K::Object},       {"code4", K::Object},     {"csm", K::Object},
        {"spriternd", K::Image},     {"settings", K::Object},   {"getingrdy", K::Object}, {"change", K::Button},
        {"load1", K::Button},        {"load2", K::Button},      {"load3", K::Button},     {"load4", K::Button},
        {"loadcsm", K::Button},      {"help", K::Button},       {"resetmenm", K::Button}, {"opensettings", K::Button},
        {"closesettings", K::Button}},
       {"accept", "loadi"}},
  };
  for (const auto& c : cases) {
    ShellKit kit;
    kit.Start();
    kit.engine().SwitchScene(c.scene);
    ASSERT_EQ(kit.scene(), c.scene);
    for (const auto& [id, kind] : c.elements) {
      const engine::Element* e = kit.ui().Find(id);
      ASSERT_NE(e, nullptr) << c.scene << ": " << id;
      EXPECT_EQ(e->kind(), kind) << c.scene << ": " << id;
    }
    for (const char* id : c.absent) EXPECT_EQ(kit.ui().Find(id), nullptr) << c.scene << ": " << id;
  }
}

}  // namespace

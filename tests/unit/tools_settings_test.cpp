// The reference pages, the sound switch, the help link and the memory
// reset of the settings panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

const char* const kPages[] = {"cod1", "code2", "cod3", "code4", "csm"};

std::string ShownPages(engine::Ui& ui) {
  std::string shown;
  for (const char* p : kPages) {
    if (ui.Find(p)->active()) shown += shown.empty() ? p : std::string(",") + p;
  }
  return shown;
}

TEST(ReferencePages, ExactlyThePressedPageIsShown) {
  const struct {
    const char* button;
    const char* shown;
  } presses[] = {
      {"load3", "cod3"}, {"load3", "cod3"}, {"load1", "cod1"},   {"loadcsm", "csm"},
      {"load2", "code2"}, {"load4", "code4"}, {"load1", "cod1"}, {"load1", "cod1"},
  };
  ShellKit kit;
  kit.BootMain();
  EXPECT_EQ(ShownPages(kit.ui()), "cod1");  // the view opens on the first page
  for (const auto& p : presses) {
    kit.Press(p.button);
    EXPECT_EQ(ShownPages(kit.ui()), p.shown) << p.button;
  }
  // Whatever else was shown before, one press leaves one page.
  for (const char* p : kPages) kit.ui().Object(p).SetActive(true);
  kit.Press("load2");
  EXPECT_EQ(ShownPages(kit.ui()), "code2");
}

// The "audio" entry: absent, an integer, or a string.
struct Audio {
  bool present = false;
  bool isInt = true;
  int value = 0;
};

void Put(engine::PrefStore& store, const Audio& a) {
  if (!a.present) return;
  if (a.isInt) {
    store.SetInt("audio", a.value);
  } else {
    store.SetString("audio", "1");
  }
}

std::optional<int> StoredInt(const engine::PrefStore& store) {
  const engine::PrefEntry* e = store.Find("audio");
  if (e == nullptr || !e->isInt) return std::nullopt;
  return e->intValue;
}

TEST(SoundSwitch, StartAndPressFollowTheStoredValue) {
  const struct {
    const char* what;
    Audio stored;
    float startVolume;
    const char* startPicture;
    std::optional<int> storedAfterStart;
    float pressVolume;
    const char* pressPicture;
    int storedAfterPress;
  } cases[] = {
      {"missing", {}, 1, "sndon", 1, 0, "sndoff", 0},
      {"on", {true, true, 1}, 1, "sndon", 1, 0, "sndoff", 0},
      {"off", {true, true, 0}, 0, "sndoff", 0, 1, "sndon", 1},
      {"five", {true, true, 5}, 0, "sndoff", 5, 1, "sndon", 1},
      {"a string", {true, false, 0}, 0, "sndoff", std::nullopt, 1, "sndon", 1},
  };
  for (const auto& c : cases) {
    ShellKit kit;
    Put(kit.store, c.stored);
    kit.platform.SetVolume(0.5f);
    kit.BootMain();
    EXPECT_EQ(kit.platform.Volume(), c.startVolume) << c.what;
    EXPECT_EQ(kit.ui().Image("spriternd").picture(), c.startPicture) << c.what;
    EXPECT_EQ(StoredInt(kit.store), c.storedAfterStart) << c.what;
    kit.Press("change");
    EXPECT_EQ(kit.platform.Volume(), c.pressVolume) << c.what;
    EXPECT_EQ(kit.ui().Image("spriternd").picture(), c.pressPicture) << c.what;
    EXPECT_EQ(StoredInt(kit.store), c.storedAfterPress) << c.what;
    // A second press returns to the state after start (for a stored 1 or 0).
    kit.Press("change");
    EXPECT_EQ(StoredInt(kit.store), c.storedAfterPress == 0 ? 1 : 0) << c.what;
    EXPECT_EQ(kit.platform.Volume(), c.storedAfterPress == 0 ? 1 : 0) << c.what;
    // The next start applies the stored value again.
    kit.platform.SetVolume(0.5f);
    kit.BootMain();
    EXPECT_EQ(kit.platform.Volume(), c.storedAfterPress == 0 ? 1 : 0) << c.what;
  }
}

TEST(SoundSwitch, DecidesOnTheStoreNotOnTheVolume) {
  ShellKit kit;
  kit.BootMain();
  kit.Press("change");  // off
  ASSERT_EQ(kit.platform.Volume(), 0);
  kit.Press("resetmenm");
  // The switch is not told of the reset.
  EXPECT_FALSE(kit.store.HasKey("audio"));
  EXPECT_EQ(kit.platform.Volume(), 0);
  EXPECT_EQ(kit.ui().Image("spriternd").picture(), "sndoff");
  // A missing entry counts as on: the press turns the sound off again.
  kit.Press("change");
  EXPECT_EQ(StoredInt(kit.store), 0);
  EXPECT_EQ(kit.platform.Volume(), 0);
  // After another reset, the next start turns the sound on.
  kit.Press("resetmenm");
  kit.BootMain();
  EXPECT_EQ(StoredInt(kit.store), 1);
  EXPECT_EQ(kit.platform.Volume(), 1);
  EXPECT_EQ(kit.ui().Image("spriternd").picture(), "sndon");
}

TEST(SettingsPanel, MemoryResetEmptiesTheStoreAndClosesThePanel) {
  ShellKit kit;
  kit.BootMain();
  kit.app->main()->dat->save("2000", "3E");
  kit.store.SetInt("agree01", 0);
  EXPECT_FALSE(kit.ui().Find("settings")->active());
  kit.Press("opensettings");
  EXPECT_TRUE(kit.ui().Find("settings")->active());
  kit.Press("resetmenm");
  EXPECT_FALSE(kit.ui().Find("settings")->active());
  std::vector<std::string> keys;
  kit.store.ForEach([&](const std::string& k, const engine::PrefEntry& e) {
    keys.push_back(k + "=" + (e.isInt ? std::to_string(e.intValue) : "\"" + e.text + "\""));
  });
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"agree01=1", "chkv03=1"}));
  EXPECT_EQ(kit.app->main()->dat->Load("2000"), "00");

  kit.Press("opensettings");
  kit.Press("closesettings");
  EXPECT_FALSE(kit.ui().Find("settings")->active());
}

TEST(SettingsPanel, HelpOpensTheHelpPage) {
  ShellKit kit;
  kit.BootMain();
  kit.Press("help");
  EXPECT_EQ(kit.platform.links, std::vector<std::string>{kit.app->settings().helpLink});
}

}  // namespace

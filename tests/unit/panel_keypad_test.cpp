// The keypad's table: every key is a button of the kit, the sixteen hex
// keys are there, and no two keys share a shortcut or an id.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "kit_fixture.h"
#include "panel/keypad.h"

namespace {

TEST(PanelKeypad, EveryKeyIsAButtonOfTheKitWithItsOwnShortcut) {
  Kit kit;
  std::set<std::string> ids, shortcuts, hex;
  for (const panel::KeyInfo& k : panel::Keypad()) {
    EXPECT_TRUE(kit.engine().Press(k.id)) << k.id << " is no button of the kit";
    EXPECT_TRUE(ids.insert(k.id).second) << "two keys " << k.id;
    std::string s = k.shortcut;
    if (s.size() == 1) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    EXPECT_TRUE(shortcuts.insert(s).second) << "two keys on " << k.shortcut;
    EXPECT_NE(std::string(k.cap), "") << k.id;
    EXPECT_NE(std::string(k.help), "") << k.id;
    if (std::string(k.id).rfind("key", 0) == 0) {
      hex.insert(k.id);
      EXPECT_EQ(std::string("key") + k.cap, k.id) << "a hex key's cap is its digit";
      EXPECT_EQ(std::string(k.shortcut), k.cap) << "a hex key's shortcut is its digit";
    }
  }
  EXPECT_EQ(hex.size(), 16u);
  EXPECT_EQ(panel::Keypad().size(), 28u) << "four rows of six and SS GO, STEP, SS END, STOP";
}

}  // namespace

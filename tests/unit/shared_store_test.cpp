// A store that another kit writes too (another tab of the page on the same
// browser store): a panel that shows a cell the other kit changed shows
// what the store now holds.
#include <gtest/gtest.h>

#include <string>

#include "kit_fixture.h"

namespace {

TEST(SharedStore, APanelShowingTheCellFollowsTheOtherKit) {
  struct Case {
    const char* name;
    const char* keys;     // keyed on this kit's panel: address, NEXT, typed digits
    const char* changed;  // the cell the other kit writes, 3E over 11
    const char* fields;   // MemDisp + DatDisp afterwards
  };
  const Case cases[] = {
      {"the shown cell follows", "2000n", "2000", "20003E"},
      {"another cell changes nothing", "2000n", "2001", "200011"},
      {"a byte typed over the shown one stays", "2000nAA", "2000", "2000AA"},
      {"an address being typed is no cell shown", "2000", "2000", "200000"},
  };
  for (const Case& c : cases) {
    Kit kit;
    kit.Poke(0x2000, {"11", "11"});
    for (const char* k = c.keys; *k; ++k) kit.Press(*k == 'n' ? std::string("next") : std::string("key") + *k);
    const std::string key = std::string(c.changed) + ".dat";
    const std::string before = kit.store.GetString(key, "00");
    kit.store.SetString(key, "3E");  // as the other kit's write arrives
    kit.app->EntryChangedElsewhere(key, before);
    EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, c.fields) << c.name;
  }
}

}  // namespace

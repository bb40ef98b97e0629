// The short cuts that a run's steps take must give what the long way
// gives: a cell found by its number is the entry under its text key, and
// a byte's hex text is the plain conversion.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "monitor/exicuter.h"
#include "engine/pref_store.h"
#include "kit_fixture.h"
#include "memory/dat.h"
#include "text/hexconverter.h"

namespace {

// A platform store fills its cache through LoadEntry.
struct FilledStore : engine::MemoryPrefStore {
  void Fill(const std::string& key, const std::string& text) {
    engine::PrefEntry e;
    e.text = text;
    LoadEntry(key, e);
  }
};

TEST(CpuFastPaths, CellsByNumberAreTheEntriesUnderTheirKeys) {
  FilledStore store;
  Dat dat(store);
  store.Fill("3000.dat", "5C");
  dat.save("2000", "3E");
  dat.save("2a00", "11");  // lowercase: an entry of its own, no cell
  dat.save("00-1", "22");
  store.SetString("2001.dat", "7");    // not widened by the store itself
  store.SetString("2002.dat", "ABC");
  store.SetInt("2003.dat", 9);

  struct Case {
    uint16_t cell;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {0x3000, "3000", "5C"}, {0x2000, "2000", "3E"}, {0x2A00, "2A00", "00"}, {0x2001, "2001", "07"},
      {0x2002, "2002", "00"}, {0x2003, "2003", "00"}, {0xFFFF, "FFFF", "00"},
  };
  for (const Case& c : cases) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X.dat", c.cell);
    EXPECT_EQ(store.FindCell(c.cell), store.Find(key)) << key;
    EXPECT_EQ(dat.LoadCell(c.cell), c.want) << key;
    EXPECT_EQ(dat.Load(c.text), c.want) << key;
  }
  // Reads leave the odd entries as they were; only missing cells appear.
  EXPECT_EQ(store.GetString("2001.dat"), "7");
  EXPECT_EQ(store.GetInt("2003.dat"), 9);
  EXPECT_EQ(store.GetString("2a00.dat"), "11");
  EXPECT_EQ(store.GetString("00-1.dat"), "22");
  EXPECT_NE(store.Find("2A00.dat"), nullptr);

  dat.DeleteAllMemory();
  EXPECT_EQ(store.FindCell(0x2000), nullptr);
  EXPECT_EQ(store.Find("2a00.dat"), nullptr);
  EXPECT_EQ(dat.LoadCell(0x2000), "00");
  EXPECT_EQ(store.Size(), 3u);  // the two markers and the cell just read
}

TEST(CpuFastPaths, HexTextOfEveryValueAroundTheByteRange) {
  for (int32_t v = -300; v <= 0x20000; ++v) {
    char want[16];
    if (v < 0) {
      std::snprintf(want, sizeof want, "-%X", static_cast<unsigned>(-v));
    } else {
      std::snprintf(want, sizeof want, "%X", static_cast<unsigned>(v));
    }
    ASSERT_EQ(Hexconverter::Tohexadecimal(v), want) << v;
  }
}

// Every byte sum and difference against the general conversions: the hex
// text of the sum (its low byte after a carry), the two's complement of
// the magnitude of a negative difference widened to two characters; and
// the flags by the kit's rules (Sign, Zero, AxCy, Par, Car), which the
// instructions take from tables filled at start-up.
TEST(CpuFastPaths, ByteResultsOfAddAndSubAreTheGeneralConversions) {
  Kit kit;
  Exicuter& cpu = kit.cpu();
  const auto flags = [&cpu] { return std::array<int32_t, 5>{cpu.Sign, cpu.Zero, cpu.AxCy, cpu.Par, cpu.Car}; };
  const auto even = [](int32_t v) { return __builtin_popcount(static_cast<unsigned>(v)) % 2 == 0 ? 1 : 0; };
  for (int32_t a = 0; a < 256; ++a) {
    for (int32_t b = 0; b < 256; ++b) {
      for (int32_t c = 0; c < 2; ++c) {
        const int32_t sum = a + b + c;
        const std::string t = Hexconverter::Tohexadecimal(sum);
        ASSERT_EQ(cpu.Add(a, b, c), sum >= 256 ? t.substr(1, 2) : t) << a << "+" << b << "+" << c;
        const std::array<int32_t, 5> added = {0, sum == 0, (a & 15) + (b & 15) + c >= 16, even(sum), sum >= 256};
        ASSERT_EQ(flags(), added) << a << "+" << b << "+" << c;
        const int32_t d = a - b - c;
        const std::string want = d >= 0 ? Hexconverter::Tohexadecimal(d)
                                        : Hexconverter::hexformatter2d(Hexconverter::Tohexadecimal(256 - ((-d) & 0xFF)));
        ASSERT_EQ(cpu.Sub(a, b, c), want) << a << "-" << b << "-" << c;
        const int32_t m = d < 0 ? -d : d;
        const std::array<int32_t, 5> subtracted = {d < 0, m == 0, (a & 15) - c - (b & 15) < 0, even(m), d < 0};
        ASSERT_EQ(flags(), subtracted) << a << "-" << b << "-" << c;
      }
    }
  }
}

}  // namespace

// The memory: one store entry a cell, keyed "AAAA.dat".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pref_store.h"
#include "memory/dat.h"

namespace {

struct RecordingErrors : ErrorDisplay {
  void DisError(std::string_view code) override { codes.emplace_back(code); }
  std::vector<std::string> codes;
};

class MemoryTest : public ::testing::Test {
 protected:
  MemoryTest() { dat.SetErrorDisplay(&errors); }
  engine::MemoryPrefStore store;
  RecordingErrors errors;
  Dat dat{store};
};

TEST_F(MemoryTest, FirstReadCreatesTheCellAsZero) {
  EXPECT_EQ(dat.Load("2000"), "00");
  ASSERT_TRUE(store.HasKey("2000.dat"));
  EXPECT_EQ(store.GetString("2000.dat"), "00");
  EXPECT_EQ(store.Size(), 1u);
}

TEST_F(MemoryTest, ShortTextsAreWidened) {
  dat.save("5", "A");
  EXPECT_EQ(store.GetString("0005.dat"), "0A");
  EXPECT_EQ(dat.Load("5"), "0A");
  EXPECT_EQ(dat.Load("0005"), "0A");
  dat.save("2000", "");
  EXPECT_EQ(store.GetString("2000.dat"), "00");
  EXPECT_TRUE(errors.codes.empty());
}

TEST_F(MemoryTest, OverlongByteShowsError04AndKeepsTheCell) {
  dat.save("2000", "3E");
  dat.save("2000", "100");
  EXPECT_EQ(errors.codes, std::vector<std::string>{"04"});
  EXPECT_EQ(dat.Load("2000"), "3E");
}

TEST_F(MemoryTest, LongAndEmptyAddressesNameCellZero) {
  dat.save("0000", "77");
  for (const char* a : {"10000", "10001", "123456", ""}) EXPECT_EQ(dat.Load(a), "77") << a;
  EXPECT_EQ(store.Size(), 1u);
}

TEST_F(MemoryTest, KeysAreCaseSensitive) {
  dat.save("2A00", "11");
  EXPECT_EQ(dat.Load("2a00"), "00");
  EXPECT_TRUE(store.HasKey("2a00.dat"));
  EXPECT_EQ(store.GetString("2A00.dat"), "11");
}

TEST_F(MemoryTest, AllocatememFillsSizePlusOneCells) {
  dat.allocatemem("2000", 0);
  EXPECT_EQ(store.Size(), 1u);
  EXPECT_EQ(dat.Load("2000"), "FF");
  dat.allocatemem("3000", -1);
  EXPECT_EQ(store.Size(), 1u);
  dat.allocatemem("FFFE", 3);  // FFFE, FFFF, then cell 0000 twice
  EXPECT_EQ(dat.Load("FFFE"), "FF");
  EXPECT_EQ(dat.Load("FFFF"), "FF");
  EXPECT_EQ(dat.Load("0000"), "FF");
  EXPECT_EQ(store.Size(), 4u);
}

TEST_F(MemoryTest, DeleteAllMemoryLeavesOnlyTheTwoMarkers) {
  dat.save("2000", "3E");
  store.SetInt("audio", 0);
  dat.DeleteAllMemory();
  EXPECT_EQ(store.Size(), 2u);
  EXPECT_EQ(store.GetInt("chkv03", 0), 1);
  EXPECT_EQ(store.GetInt("agree01", 0), 1);
  EXPECT_FALSE(store.HasKey("audio"));
  EXPECT_EQ(dat.Load("2000"), "00");
}

}  // namespace

namespace {

struct RecordingObserver : CellObserver {
  void BeforeCellWrite(uint16_t cell, CellState, std::string_view value) override {
    writes.push_back(Dat::KeyOf(Hexconverter::Tohexadecimal4D(cell)) + "=" + std::string(value));
  }
  void BeforeEntryWrite(std::string_view key, std::string_view value) override {
    writes.push_back(std::string(key) + "=" + std::string(value));
  }
  void BeforeDeleteAll() override { writes.emplace_back("all"); }
  bool HearsUnchangedCells() const override { return unchangedToo; }
  std::vector<std::string> writes;
  bool unchangedToo = true;
};

TEST_F(MemoryTest, ObserverHearsWritesAndCreationsBeforeTheyHappen) {
  RecordingObserver seen;
  dat.SetObserver(&seen);
  dat.save("2000", "5");
  dat.Load("2001");
  dat.Load("2001");  // there already: no write
  dat.save("2002", "123");  // refused: no write
  dat.allocatemem("3000", 1);
  dat.DeleteAllMemory();
  const std::vector<std::string> want = {"2000.dat=05", "2001.dat=00", "3000.dat=FF", "3001.dat=FF", "all"};
  EXPECT_EQ(seen.writes, want);
}

// An observer that hears only changes misses exactly the writes of a
// cell's own two characters again; a cell without an entry or with an
// entry of another kind is a change even for "00" or the same digits.
TEST_F(MemoryTest, AnObserverOfChangesMissesOnlyTheSameTextAgain) {
  for (const bool unchangedToo : {true, false}) {
    SCOPED_TRACE(unchangedToo ? "every write" : "changes only");
    store.DeleteAll();
    store.SetString("2003.dat", "7");  // an entry of another length
    RecordingObserver seen;
    seen.unchangedToo = unchangedToo;
    dat.SetObserver(&seen);
    dat.save("2000", "5");
    dat.save("2000", "05");
    dat.save("2000", "5");
    dat.Load("2001");
    dat.save("2002", "00");
    dat.save("2003", "00");
    EXPECT_EQ(store.GetString("2000.dat"), "05");  // the store takes the cells: the next write holds one again
    dat.save("2000", "05");
    dat.save("2000", "06");
    std::vector<std::string> want = {"2000.dat=05", "2000.dat=05", "2000.dat=05", "2001.dat=00",
                                     "2002.dat=00", "2003.dat=00", "2000.dat=05", "2000.dat=06"};
    if (!unchangedToo) want = {"2000.dat=05", "2001.dat=00", "2002.dat=00", "2003.dat=00", "2000.dat=06"};
    EXPECT_EQ(seen.writes, want);
    EXPECT_EQ(store.GetString("2000.dat"), "06");
    EXPECT_EQ(store.GetString("2003.dat"), "00");
    dat.SetObserver(nullptr);
  }
}

TEST_F(MemoryTest, PeekReadsWithoutCreating) {
  dat.save("2000", "3E");
  EXPECT_EQ(dat.Peek("2000"), "3E");
  EXPECT_EQ(dat.PeekCell(0x2000), "3E");
  EXPECT_EQ(dat.Peek("2001"), "00");
  EXPECT_EQ(dat.PeekCell(0x2001), "00");
  EXPECT_EQ(store.Size(), 1u);
}

TEST_F(MemoryTest, EraseRemovesOneEntryAndItsCellIndex) {
  dat.save("2000", "3E");
  store.SetInt("other", 7);
  store.Erase("2000.dat");
  store.Erase("missing");
  EXPECT_FALSE(store.HasKey("2000.dat"));
  EXPECT_EQ(store.FindCell(0x2000), nullptr);
  EXPECT_EQ(store.Size(), 1u);
  EXPECT_EQ(dat.Load("2000"), "00");  // created anew
}

// Dat keeps the cells in an array and gives the store its writes later:
// whoever reads the store in between must find what a write straight
// into it would have left, entries, their count and their order included.
TEST_F(MemoryTest, TheStoreHoldsEveryWriteForItsReaders) {
  // The same writes straight into a store of its own, as the reference.
  engine::MemoryPrefStore direct;
  const auto entries = [](const engine::MemoryPrefStore& s) {
    std::string all;
    s.ForEach([&](const std::string& k, const engine::PrefEntry& e) {
      all += k + "=" + (e.isInt ? std::to_string(e.intValue) : e.text) + " ";
    });
    return all;
  };
  dat.save("2001", "5");
  direct.SetString("2001.dat", "05");
  EXPECT_EQ(store.GetString("2001.dat"), "05");
  ASSERT_NE(store.FindCell(0x2001), nullptr);
  EXPECT_EQ(store.FindCell(0x2001)->text, "05");
  store.SetInt("audio", 1);
  direct.SetInt("audio", 1);
  EXPECT_EQ(dat.Load("3000"), "00");  // the first read makes the entry
  direct.SetString("3000.dat", "00");
  EXPECT_EQ(store.Size(), 3u);
  dat.save("3000", "7F");
  dat.save("2001", "6");
  dat.save("2a00", "11");  // an entry of its own, outside the cells
  direct.SetString("3000.dat", "7F");
  direct.SetString("2001.dat", "06");
  direct.SetString("2a00.dat", "11");
  for (int i = 0; i < 300; ++i) dat.save(Hexconverter::Tohexadecimal4D(0x4000 + i), "AA");
  for (int i = 0; i < 300; ++i) direct.SetString(Dat::KeyOf(Hexconverter::Tohexadecimal4D(0x4000 + i)), "AA");
  EXPECT_EQ(entries(store), entries(direct));
  EXPECT_EQ(store.Size(), direct.Size());
}

// A change the store makes on its own (a step back, another tab's write)
// is what the kit reads next, and an odd entry under a cell's key reads
// as before: widened, never rewritten.
TEST_F(MemoryTest, ChangesMadeInTheStoreReachTheCells) {
  dat.save("2000", "3E");
  dat.save("2001", "3E");
  store.SetString("2000.dat", "11");
  store.Erase("2001.dat");
  store.SetInt("2002.dat", 9);
  store.SetString("2003.dat", "7");
  struct Case {
    const char* address;
    const char* reads;
    bool entry;  // after the read
  };
  const Case cases[] = {{"2000", "11", true}, {"2001", "00", true}, {"2002", "00", true}, {"2003", "07", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(dat.Peek(c.address), c.reads) << c.address;
    EXPECT_EQ(dat.Load(c.address), c.reads) << c.address;
    EXPECT_EQ(store.HasKey(Dat::KeyOf(c.address)), c.entry) << c.address;
  }
  EXPECT_EQ(store.GetInt("2002.dat"), 9);
  EXPECT_EQ(store.GetString("2003.dat"), "7");
  // Every entry deleted: the cells read "00" and have no entry.
  dat.save("2004", "44");
  store.DeleteAll();
  EXPECT_EQ(dat.Peek("2004"), "00");
  EXPECT_EQ(store.Size(), 0u);
}

// A second Dat on the store (a restarted kit) starts from what the first
// one wrote.
TEST_F(MemoryTest, ANewDatOnTheStoreFindsTheCells) {
  dat.save("2000", "3E");
  dat.Load("2001");
  {
    Dat again(store);
    EXPECT_EQ(again.Peek("2000"), "3E");
    EXPECT_EQ(again.StateOf(0x2001).kind, CellState::kText);
    EXPECT_EQ(again.StateOf(0x2002).kind, CellState::kNone);
    again.save("2002", "12");
  }
  EXPECT_EQ(store.GetString("2002.dat"), "12");
}

}  // namespace

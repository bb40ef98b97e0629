// The kit's 64 KiB memory. Every cell is one string entry of the
// preference store, keyed by its four-character address text followed by
// ".dat" ("2000.dat"), so a program typed into the kit is still there when
// the app is started again. A cell never written has no entry; it reads
// "00", and that first read creates the entry.
//
// Address texts are widened as hexformatter4d does: any text of five or
// more characters (10000h, one past the top) names cell 0000. The four
// characters are taken as given, so a lowercase or blank-holding text names
// an entry outside the 65,536 regular cells.
//
// The regular cells are also kept here, in an array: two characters each
// and whether the store has an entry for it. A run reads and writes the
// array, and the store gets the changed cells later, in the order they
// were first changed, before anything else reads or changes it (see
// pref_store.h), so the store's entries are never seen out of date. The
// odd entry that no write of the kit makes (an integer, a text of another
// length) stays the store's alone: the array only says that it is there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pref_store.h"
#include "text/hexconverter.h"
#include "text/short_text.h"

// What a regular cell holds: no entry (it reads "00"), a text of two
// characters, or another entry, which only the store holds.
struct CellState {
  enum Kind : uint8_t { kNone, kText, kOther };
  Kind kind = kNone;
  char text[2] = {'0', '0'};  // kText only
};

// Told of every change that Dat makes to memory, before it is made: a
// debugger's step history journals the cells here.
class CellObserver {
 public:
  virtual ~CellObserver() = default;
  // Regular cell `cell` is about to hold the two characters `value`;
  // `before` is what it holds now (a cell without an entry is being
  // created, "00" for a read). For kOther the store still has the entry.
  virtual void BeforeCellWrite(uint16_t cell, CellState before, std::string_view value) = 0;
  // The entry under `key`, outside the regular cells ("2a00.dat"), is
  // about to be set to `value`.
  virtual void BeforeEntryWrite(std::string_view key, std::string_view value) = 0;
  // Every entry of the store is about to be deleted.
  virtual void BeforeDeleteAll() = 0;
  // False: a write that leaves a regular cell's two characters as they
  // are is not told (a journal of changes has nothing to keep of it).
  // Asked once, when the observer is set.
  virtual bool HearsUnchangedCells() const { return true; }
};

class Dat final : public engine::HeldCells {
  struct Cell {
    uint16_t text;  // two characters, the first in the low byte
    uint8_t kind;   // CellState::Kind
    uint8_t held;   // written here, not given to the store yet
  };

 public:
  // Takes over the store's cells; a Dat made before on the same store
  // must not be used any more.
  explicit Dat(engine::PrefStore& store);
  ~Dat() override;
  Dat(const Dat&) = delete;
  Dat& operator=(const Dat&) = delete;

  // The panel that shows error 04; until it is set, no error is shown.
  void SetErrorDisplay(ErrorDisplay* errors) { errors_ = errors; }
  engine::PrefStore& store() { return store_; }
  // The debugger's journal of cell changes; nullptr: none.
  void SetObserver(CellObserver* observer) {
    observer_ = observer;
    hears_ = observer == nullptr ? kHearsNothing : observer->HearsUnchangedCells() ? kHearsAll : kHearsChanges;
  }

  // Stores a byte text: one character gets a leading "0", an empty text
  // becomes "00". A text of three or more characters shows error 04 and
  // writes nothing; the cell keeps its value.
  void save(std::string_view Memid, std::string_view value);
  // The same for regular cell `cell`.
  void SaveCell(uint16_t cell, std::string_view value) {
    if (value.size() == 2) {
      uint16_t w;
      std::memcpy(&w, value.data(), 2);
      SaveWord(cell, w);
    } else {
      SaveShort(cell, value);
    }
  }
  // The same for a register's text.
  void SaveCell(uint16_t cell, const ShortText& value) {
    if (value.size() == 2) return SaveWord(cell, static_cast<uint16_t>(value.word()));
    SaveShort(cell, value.view());
  }
  // Two characters into regular cell `cell`, as one word (the first in the
  // low byte). A cell already held whose write nobody hears (no observer,
  // or one that hears only changes and the same text again) is written
  // here; any other write goes the whole way, as the last thing done.
  void SaveWord(uint16_t cell, uint16_t text) {
    Cell& c = cells_[cell];
    if (hears_ == kHearsChanges) {
      uint32_t now;
      std::memcpy(&now, &c, 4);
      if (now == (text | uint32_t{CellState::kText} << 16 | uint32_t{1} << 24)) return;
    } else if (hears_ == kHearsNothing && c.held) {
      c.text = text;
      c.kind = CellState::kText;
      return;
    }
    SaveWordFully(cell, text);
  }

  // The two-character text of the cell; creates a missing entry as "00".
  std::string Load(std::string_view Memid);
  // The same two characters, in `out`.
  std::string_view Load(std::string_view Memid, char (&out)[2]);
  // What Load would give, creating nothing: a missing entry reads "00".
  // For the debugger's views, which must leave memory as it is.
  std::string Peek(std::string_view Memid) const;
  std::string PeekCell(uint16_t cell) const;
  // The state of a regular cell, creating nothing.
  CellState StateOf(uint16_t cell) const {
    const Cell& c = cells_[cell];
    CellState s;
    s.kind = static_cast<CellState::Kind>(c.kind);
    std::memcpy(s.text, &c.text, 2);
    return s;
  }
  // Load of the four-digit address text of `cell`.
  std::string LoadCell(uint16_t cell) {
    char out[2];
    return std::string(LoadCell(cell, out));
  }
  // The same text, in `out`.
  std::string_view LoadCell(uint16_t cell, char (&out)[2]) {
    const uint16_t w = LoadWord(cell);
    std::memcpy(out, &w, 2);
    return std::string_view(out, 2);
  }
  // The same two characters as one word (the first in the low byte).
  uint16_t LoadWord(uint16_t cell) {
    const Cell& c = cells_[cell];
    if (c.kind == CellState::kText) return c.text;
    return LoadWordSlow(cell);
  }
  // The regular cells for a reader that looks at them at every step, a
  // load nearer than through Dat; it reads what it finds, creating
  // nothing, and is good as long as the Dat.
  class Reader {
   public:
    // The two characters of regular cell `cell` when it holds a text of
    // two characters; false otherwise.
    bool PeekWord(uint16_t cell, uint16_t& text) const {
      const Cell& c = cells_[cell];
      text = c.text;
      return c.kind == CellState::kText;
    }
    // The two characters of regular cells `cell` and `cell` + 1 (`cell`
    // at most FFFEh) as one word, the first cell's in the low half, when
    // both hold texts of two characters; false otherwise.
    bool LoadTwoWords(uint16_t cell, uint32_t& words) const {
      static_assert(sizeof(Cell) == 4 && offsetof(Cell, kind) == 2, "two cells are read as one word");
      constexpr uint64_t kKinds = uint64_t{0xFF} << 48 | uint64_t{0xFF} << 16;
      constexpr uint64_t kTexts = uint64_t{CellState::kText} << 48 | uint64_t{CellState::kText} << 16;
      uint64_t two;
      std::memcpy(&two, &cells_[cell], 8);
      if ((two & kKinds) != kTexts) return false;
      words = static_cast<uint32_t>(two & 0xFFFF) | (static_cast<uint32_t>(two >> 16) & 0xFFFF0000u);
      return true;
    }

   private:
    friend class Dat;
    explicit Reader(const Cell* cells) : cells_(cells) {}
    const Cell* cells_;
  };
  Reader CellReader() const { return Reader(cells_.get()); }
  // Fills size + 1 cells from startadrs on with "FF" (nothing for a
  // negative size). Addresses past FFFFh land on cell 0000.
  void allocatemem(std::string_view startadrs, int32_t size);
  // Deletes every entry of the store, settings included, then writes
  // "chkv03" and "agree01" = 1 again.
  void DeleteAllMemory();

  // The store key of an address text.
  static std::string KeyOf(std::string_view Memid);
  // The regular cell that an address text names after its widening, or
  // -1 when its key is outside the 65,536 cells.
  static int32_t CellOf(std::string_view Memid);

  // engine::HeldCells: the store's side.
  void WriteBack() override;
  void CellChanged(uint16_t cell, const engine::PrefEntry* now) override;
  void AllDeleted() override;
  void StoreGone() override { store_gone_ = true; }

 private:
  void allocatesinglemem(std::string_view memadress, std::string_view Datq) { save(memadress, Datq); }
  void SaveShort(uint16_t cell, std::string_view value);
  // SaveWord's whole way: the observer told before the write, the cell
  // held for the store at its first write since the store took the cells.
  void SaveWordFully(uint16_t cell, uint16_t text);
  uint16_t LoadWordSlow(uint16_t cell);
  void Take(uint16_t cell, const engine::PrefEntry* e);
  // An entry outside the regular cells, straight in the store.
  std::string LoadEntry(std::string_view key);
  void SaveEntry(std::string_view key, std::string_view value);

  engine::PrefStore& store_;
  std::unique_ptr<Cell[]> cells_;
  // The cells held, in the order of their first write since the store
  // took them (each once), and the batch being given to the store.
  std::unique_ptr<uint16_t[]> held_, writing_;
  uint32_t heldCount_ = 0;
  ErrorDisplay* errors_ = nullptr;
  CellObserver* observer_ = nullptr;
  // Whom a write of a regular cell is told: nobody, the observer when the
  // cell's text changes, the observer always.
  enum Hears : uint8_t { kHearsNothing, kHearsChanges, kHearsAll };
  Hears hears_ = kHearsNothing;
  bool store_gone_ = false;
};

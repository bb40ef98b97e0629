// The kit's 64 KiB memory. There is no copy of it here: every cell is one
// string entry of the preference store, keyed by its four-character address
// text followed by ".dat" ("2000.dat"), so a program typed into the kit is
// still there when the app is started again. A cell never written has no
// entry; it reads "00", and that first read creates the entry.
//
// Address texts are widened as hexformatter4d does: any text of five or
// more characters (10000h, one past the top) names cell 0000. The four
// characters are taken as given, so a lowercase or blank-holding text names
// an entry outside the 65,536 regular cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/pref_store.h"
#include "text/hexconverter.h"

// Told of every change that Dat makes to the store, before it is made: a
// debugger's step history journals the cells here.
class CellObserver {
 public:
  virtual ~CellObserver() = default;
  // The entry under `key` (a cell key, "2000.dat") is about to be set to
  // `value`; a missing entry is being created ("00" for a read).
  virtual void BeforeCellWrite(std::string_view key, std::string_view value) = 0;
  // Every entry of the store is about to be deleted.
  virtual void BeforeDeleteAll() = 0;
};

class Dat {
 public:
  explicit Dat(engine::PrefStore& store) : store_(store), cache_(store.AsMemory()) {}
  // The panel that shows error 04; until it is set, no error is shown.
  void SetErrorDisplay(ErrorDisplay* errors) { errors_ = errors; }
  engine::PrefStore& store() { return store_; }
  // The debugger's journal of cell changes; nullptr: none.
  void SetObserver(CellObserver* observer) { observer_ = observer; }

  // Stores a byte text: one character gets a leading "0", an empty text
  // becomes "00". A text of three or more characters shows error 04 and
  // writes nothing; the cell keeps its value.
  void save(std::string_view Memid, std::string_view value);
  // The two-character text of the cell; creates a missing entry as "00".
  std::string Load(std::string_view Memid);
  // The same two characters, in `out`.
  std::string_view Load(std::string_view Memid, char (&out)[2]);
  // What Load would give, creating nothing: a missing entry reads "00".
  // For the debugger's views, which must leave memory as it is.
  std::string Peek(std::string_view Memid) const;
  std::string PeekCell(uint16_t cell) const;
  // Load of the four-digit address text of `cell`.
  std::string LoadCell(uint16_t cell);
  // The same text, in `out` (two characters) when the cell holds two
  // characters, which is what every write of the kit leaves there.
  std::string_view LoadCell(uint16_t cell, char (&out)[2]);
  // Fills size + 1 cells from startadrs on with "FF" (nothing for a
  // negative size). Addresses past FFFFh land on cell 0000.
  void allocatemem(std::string_view startadrs, int32_t size);
  // Deletes every entry of the store, settings included, then writes
  // "chkv03" and "agree01" = 1 again.
  void DeleteAllMemory();

  // The store key of an address text.
  static std::string KeyOf(std::string_view Memid);

 private:
  // Load through the text key.
  std::string LoadKey(std::string_view Memid);
  void allocatesinglemem(std::string_view memadress, std::string_view Datq) { save(memadress, Datq); }

  // The cell entry of the store, straight from its cache when it has one.
  const engine::PrefEntry* FindCell(uint16_t cell) const {
    return cache_ != nullptr ? cache_->CellEntry(cell) : store_.FindCell(cell);
  }

  engine::PrefStore& store_;
  const engine::MemoryPrefStore* cache_;
  ErrorDisplay* errors_ = nullptr;
  CellObserver* observer_ = nullptr;
};

// The preference store: string and integer entries under text keys.
//
// Every platform keeps the entries in memory as well, so a lookup costs a
// hash probe; where and when the entries reach permanent storage is the
// platform's affair (see EndFrame).
//
// The memory cells' entries can be held back: the kit's memory (Dat)
// keeps the 65,536 regular cells in an array of its own and gives the
// store its writes later, as one batch. The store asks for them before
// anything reads or changes it (every lookup, count, walk, write, delete,
// and a commit that makes the frame's writes durable), so that nobody can
// tell: the store's entries,
// their number and the order in which they were made are what they would
// be had every write come at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

struct PrefEntry {
  bool isInt = false;
  int32_t intValue = 0;
  std::string text;
};

class PrefStore;

// What holds the cells' writes back (Dat). One at a time per store.
class HeldCells {
 public:
  virtual ~HeldCells() = default;
  // Gives the store every write held back, through its SetCell.
  virtual void WriteBack() = 0;
  // The store changed the entry of regular cell `cell` itself (a step
  // back, another tab's write, a refused write undone): `now` is the
  // entry, or nullptr when there is none.
  virtual void CellChanged(uint16_t cell, const PrefEntry* now) = 0;
  // Every entry of the store was deleted, or the store itself is going.
  virtual void AllDeleted() = 0;
  virtual void StoreGone() = 0;
};

class PrefStore {
 public:
  virtual ~PrefStore();

  // The entry under key, or nullptr. The pointer stays valid until the next
  // write or delete of the store.
  virtual const PrefEntry* Find(std::string_view key) const = 0;
  // The entry of memory cell `cell`, the key "HHHH.dat" with its four
  // uppercase hex digits: the same as Find of that key.
  virtual const PrefEntry* FindCell(uint16_t cell) const;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  // SetString of the entry of memory cell `cell` (key "HHHH.dat") to a
  // text of two characters: the way the held writes come back.
  virtual void SetCell(uint16_t cell, const char (&text)[2]);
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  // Deletes the entry under key, if there is one.
  virtual void Erase(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  virtual std::size_t Size() const = 0;

  // Called by the engine at the end of every frame and before the app
  // closes: the platform makes the frame's writes durable (Commit), the
  // writes held back first where it keeps them. A store that only lives
  // in memory, or that saves on its own schedule, leaves them held: every
  // reader takes them in first.
  void EndFrame() { Commit(); }
  // The store as the in-memory one that keeps every entry (the cells'
  // cache reads it straight), or nullptr. The kit is built without run-time
  // type information, for the page's size, so a store says what it is.
  virtual class MemoryPrefStore* AsMemory() { return nullptr; }

  bool HasKey(std::string_view key) const { return Find(key) != nullptr; }
  // The string entry under key; a missing or integer entry gives fallback.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // The integer entry under key; a missing or string entry gives fallback.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;

  // The holder of the cells' writes: a newer one takes the place of the
  // one before (whose writes are given first), nullptr none.
  void HoldCells(HeldCells* holder);
  void ReleaseCells(HeldCells* holder);
  // The holder has a write that the store does not have yet.
  void CellsHeld() {
    if (!held_) {
      held_ = true;
      WritesHeld();
    }
  }

 protected:
  // Takes in the writes held back; every public call of a store begins
  // here.
  void Settle() const {
    if (held_) TakeHeld();
  }
  // Tells the holder of a cell entry that the store changed on its own.
  void Changed(int cell, const PrefEntry* now) const {
    if (cell >= 0 && holder_ != nullptr && !takingHeld_) holder_->CellChanged(static_cast<uint16_t>(cell), now);
  }
  void AllChanged() const {
    if (holder_ != nullptr) holder_->AllDeleted();
  }
  // The platform's part of EndFrame; one that makes the writes durable
  // settles first.
  virtual void Commit() {}
  // The first write held back since the store last took them: a platform
  // that writes on its own schedule asks for it here.
  virtual void WritesHeld() {}

 private:
  void TakeHeld() const;

  HeldCells* holder_ = nullptr;
  mutable bool held_ = false;
  mutable bool takingHeld_ = false;
};

// A store that lives in memory only. The platforms' stores build on it.
class MemoryPrefStore : public PrefStore {
 public:
  MemoryPrefStore* AsMemory() override { return this; }

 public:
  // Lookups are the cache's alone: platforms change how entries are
  // written, never how they are found.
  const PrefEntry* Find(std::string_view key) const final;
  const PrefEntry* FindCell(uint16_t cell) const final { return CellEntry(cell); }
  // FindCell without the virtual call, for a caller that holds this class.
  const PrefEntry* CellEntry(uint16_t cell) const {
    Settle();
    return cells_ ? cells_[cell] : nullptr;
  }
  void SetString(std::string_view key, std::string_view value) override;
  void SetCell(uint16_t cell, const char (&text)[2]) override;
  void SetInt(std::string_view key, int32_t value) override;
  void Erase(std::string_view key) override;
  void DeleteAll() override;
  // The key of memory cell `cell`: "HHHH.dat".
  static void KeyOfCell(uint16_t cell, char (&key)[8]);
  std::size_t Size() const override {
    Settle();
    return entries_.size();
  }

  template <typename F>
  void ForEach(F&& f) const {
    Settle();
    for (const auto& [k, e] : entries_) f(k, e);
  }

 protected:
  // Fills the cache from a platform's permanent storage, without writing
  // anything back.
  void LoadEntry(std::string key, PrefEntry entry);

 private:
  // Lookups by a string_view key without building a string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  using Entries = std::unordered_map<std::string, PrefEntry, KeyHash, std::equal_to<>>;

  // The memory cells' keys ("2000.dat", four uppercase hex digits) are by
  // far the most looked up: they also have a direct index by their value.
  // Entries of an unordered_map keep their address until erased, so the
  // index holds pointers into entries_.
  static int CellIndex(std::string_view key);
  PrefEntry& Slot(std::string_view key);
  PrefEntry& CellSlot(uint16_t cell);

  Entries entries_;
  std::unique_ptr<PrefEntry*[]> cells_;  // 65,536 slots once a cell key is seen
};

}  // namespace engine

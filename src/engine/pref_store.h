// The preference store: string and integer entries under text keys.
//
// Every platform keeps the entries in memory as well, so a lookup costs a
// hash probe; where and when the entries reach permanent storage is the
// platform's affair (see EndFrame).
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

class PrefStore {
 public:
  virtual ~PrefStore() = default;

  // The entry under key, or nullptr. The pointer stays valid until the next
  // write or delete of the store.
  virtual const PrefEntry* Find(std::string_view key) const = 0;
  // The entry of memory cell `cell`, the key "HHHH.dat" with its four
  // uppercase hex digits: the same as Find of that key.
  virtual const PrefEntry* FindCell(uint16_t cell) const;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  // Deletes the entry under key, if there is one.
  virtual void Erase(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  virtual std::size_t Size() const = 0;

  // Called by the engine at the end of every frame and before the app
  // closes: the platform makes the frame's writes durable here.
  virtual void EndFrame() {}
  // The store as the in-memory one that keeps every entry (the cells'
  // cache reads it straight), or nullptr. The kit is built without run-time
  // type information, for the page's size, so a store says what it is.
  virtual class MemoryPrefStore* AsMemory() { return nullptr; }

  bool HasKey(std::string_view key) const { return Find(key) != nullptr; }
  // The string entry under key; a missing or integer entry gives fallback.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // The integer entry under key; a missing or string entry gives fallback.
  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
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
  const PrefEntry* CellEntry(uint16_t cell) const { return cells_ ? cells_[cell] : nullptr; }
  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, int32_t value) override;
  void Erase(std::string_view key) override;
  void DeleteAll() override;
  std::size_t Size() const override { return entries_.size(); }

  template <typename F>
  void ForEach(F&& f) const {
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

  Entries entries_;
  std::unique_ptr<PrefEntry*[]> cells_;  // 65,536 slots once a cell key is seen
};

}  // namespace engine

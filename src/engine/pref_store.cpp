#include "engine/pref_store.h"

namespace engine {

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  const PrefEntry* e = Find(key);
  if (e == nullptr || e->isInt) return std::string(fallback);
  return e->text;
}

int32_t PrefStore::GetInt(std::string_view key, int32_t fallback) const {
  const PrefEntry* e = Find(key);
  if (e == nullptr || !e->isInt) return fallback;
  return e->intValue;
}

const PrefEntry* PrefStore::FindCell(uint16_t cell) const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char key[8] = {kDigits[cell >> 12], kDigits[(cell >> 8) & 15], kDigits[(cell >> 4) & 15], kDigits[cell & 15],
                       '.', 'd', 'a', 't'};
  return Find(std::string_view(key, 8));
}

int MemoryPrefStore::CellIndex(std::string_view key) {
  if (key.size() != 8 || key.substr(4) != ".dat") return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = key[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return -1;
    }
    v = v * 16 + d;
  }
  return v;
}

const PrefEntry* MemoryPrefStore::Find(std::string_view key) const {
  const int cell = CellIndex(key);
  if (cell >= 0) return cells_ ? cells_[cell] : nullptr;
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

PrefEntry& MemoryPrefStore::Slot(std::string_view key) {
  const int cell = CellIndex(key);
  if (cell >= 0) {
    if (!cells_) cells_ = std::make_unique<PrefEntry*[]>(0x10000);
    PrefEntry*& slot = cells_[cell];
    if (slot == nullptr) slot = &entries_[std::string(key)];
    return *slot;
  }
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  return entries_[std::string(key)];
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
  PrefEntry& e = Slot(key);
  e.isInt = false;
  e.intValue = 0;
  e.text.assign(value);
}

void MemoryPrefStore::SetInt(std::string_view key, int32_t value) {
  PrefEntry& e = Slot(key);
  e.isInt = true;
  e.intValue = value;
  e.text.clear();
}

void MemoryPrefStore::Erase(std::string_view key) {
  const int cell = CellIndex(key);
  if (cell >= 0 && cells_) cells_[cell] = nullptr;
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
}

void MemoryPrefStore::LoadEntry(std::string key, PrefEntry entry) { Slot(key) = std::move(entry); }

void MemoryPrefStore::DeleteAll() {
  entries_.clear();
  cells_.reset();
}

}  // namespace engine

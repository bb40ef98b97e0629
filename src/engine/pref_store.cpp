#include "engine/pref_store.h"

#include <cstring>

namespace engine {

PrefStore::~PrefStore() {
  if (holder_ != nullptr) holder_->StoreGone();
}

void PrefStore::HoldCells(HeldCells* holder) {
  if (holder_ == holder) return;
  Settle();
  held_ = false;
  holder_ = holder;
}

void PrefStore::ReleaseCells(HeldCells* holder) {
  if (holder_ != holder) return;
  Settle();
  held_ = false;
  holder_ = nullptr;
}

void PrefStore::TakeHeld() const {
  // Cleared first: the holder's writes come back through the public calls,
  // which settle again.
  held_ = false;
  if (holder_ == nullptr) return;
  struct Taking {
    bool& flag;
    explicit Taking(bool& f) : flag(f) { flag = true; }
    ~Taking() { flag = false; }
  } taking(takingHeld_);
  holder_->WriteBack();
}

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
  char key[8];
  MemoryPrefStore::KeyOfCell(cell, key);
  return Find(std::string_view(key, 8));
}

void PrefStore::SetCell(uint16_t cell, const char (&text)[2]) {
  char key[8];
  MemoryPrefStore::KeyOfCell(cell, key);
  SetString(std::string_view(key, 8), std::string_view(text, 2));
}

void MemoryPrefStore::KeyOfCell(uint16_t cell, char (&key)[8]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char k[8] = {kDigits[cell >> 12], kDigits[(cell >> 8) & 15], kDigits[(cell >> 4) & 15], kDigits[cell & 15],
                     '.', 'd', 'a', 't'};
  std::memcpy(key, k, 8);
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
  Settle();
  const int cell = CellIndex(key);
  if (cell >= 0) return cells_ ? cells_[cell] : nullptr;
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

PrefEntry& MemoryPrefStore::CellSlot(uint16_t cell) {
  if (!cells_) cells_ = std::make_unique<PrefEntry*[]>(0x10000);
  PrefEntry*& slot = cells_[cell];
  if (slot == nullptr) {
    char key[8];
    KeyOfCell(cell, key);
    slot = &entries_[std::string(key, 8)];
  }
  return *slot;
}

PrefEntry& MemoryPrefStore::Slot(std::string_view key) {
  const int cell = CellIndex(key);
  if (cell >= 0) return CellSlot(static_cast<uint16_t>(cell));
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second;
  return entries_[std::string(key)];
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
  Settle();
  PrefEntry& e = Slot(key);
  e.isInt = false;
  e.intValue = 0;
  e.text.assign(value);
  Changed(CellIndex(key), &e);
}

void MemoryPrefStore::SetCell(uint16_t cell, const char (&text)[2]) {
  Settle();
  PrefEntry& e = CellSlot(cell);
  e.isInt = false;
  e.intValue = 0;
  if (e.text.size() == 2) {
    e.text[0] = text[0];
    e.text[1] = text[1];
  } else {
    e.text.assign(text, 2);
  }
  Changed(cell, &e);
}

void MemoryPrefStore::SetInt(std::string_view key, int32_t value) {
  Settle();
  PrefEntry& e = Slot(key);
  e.isInt = true;
  e.intValue = value;
  e.text.clear();
  Changed(CellIndex(key), &e);
}

void MemoryPrefStore::Erase(std::string_view key) {
  Settle();
  const int cell = CellIndex(key);
  if (cell >= 0 && cells_) cells_[cell] = nullptr;
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  Changed(cell, nullptr);
}

void MemoryPrefStore::LoadEntry(std::string key, PrefEntry entry) {
  Settle();
  const int cell = CellIndex(key);
  PrefEntry& e = Slot(key);
  e = std::move(entry);
  Changed(cell, &e);
}

void MemoryPrefStore::DeleteAll() {
  Settle();
  entries_.clear();
  cells_.reset();
  AllChanged();
}

}  // namespace engine

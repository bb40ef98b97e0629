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

const PrefEntry* MemoryPrefStore::Find(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

void MemoryPrefStore::SetString(std::string_view key, std::string_view value) {
  PrefEntry& e = entries_[std::string(key)];
  e.isInt = false;
  e.intValue = 0;
  e.text.assign(value);
}

void MemoryPrefStore::SetInt(std::string_view key, int32_t value) {
  PrefEntry& e = entries_[std::string(key)];
  e.isInt = true;
  e.intValue = value;
  e.text.clear();
}

void MemoryPrefStore::DeleteAll() { entries_.clear(); }

}  // namespace engine

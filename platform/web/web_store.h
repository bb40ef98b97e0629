// The preference store of the page: the browser's local storage, under the
// kit's own key prefix, so that deleting every entry deletes only the kit's.
//
// The entries live in memory as well (a Load is a lookup); every write goes
// through to local storage at once. A write that the browser refuses (its
// storage is full) changes nothing, in memory either: the entry keeps its
// earlier value, and the page is told which key was not saved, so that it
// can say so. Other tabs of the page share the same local storage; their
// writes arrive here as Changed and Reload, so every tab holds what the
// browser holds.
//
// A stored value is "s" followed by the text, or "i" followed by the
// decimal integer, so that a string "1" and an integer 1 stay apart. Text
// is one byte a character (Latin-1) inside the kit and one UTF-16 code unit
// a character in local storage.
#pragma once

#include <string>
#include <string_view>

#include "engine/pref_store.h"

namespace web {

class WebPrefStore : public engine::MemoryPrefStore {
 public:
  static constexpr const char* kPrefix = "kit85:";

  // Reads every entry under the prefix from local storage.
  WebPrefStore();

  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, int32_t value) override;
  void Erase(std::string_view key) override;
  void DeleteAll() override;

  // One entry found in local storage at start-up: key without the prefix,
  // value as stored. False (and nothing kept) when the value is not ours.
  bool Restore(std::string_view key, std::string_view stored);

  // Entries under the prefix that were not ours and were skipped.
  int skipped() const { return skipped_; }

  // Another tab wrote the entry under key (without the prefix): stored is
  // its value as local storage now holds it, or nullptr when it is gone.
  void Changed(std::string_view key, const std::string* stored);
  // Another tab changed local storage wholesale: every entry is read again.
  void Reload();

 private:
  int skipped_ = 0;
};

}  // namespace web

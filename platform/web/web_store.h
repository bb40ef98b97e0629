// The preference store of the page: the browser's local storage, under the
// kit's own key prefix, so that deleting every entry deletes only the kit's.
//
// The entries live in memory (a Load is a lookup), and a write changes the
// memory at once (a memory cell's when the kit's memory gives it over,
// before anything reads the store, the flush included); what changed
// reaches local storage when the page flushes the store, once a frame and
// when the page is hidden or closed (Flush). The first write the kit holds
// back asks the page for that flush, as a write here does.
// A write of local storage costs the same whatever it holds, and a running
// program writes thousands of cells a frame, so the 65,536 memory cells are
// kept in pages of 256: the entry "mem.20" holds cells 2000h to 20FFh. A
// frame's writes then cost a few entries, however many cells they touch.
//
// A write that the browser refuses (its storage is full) is undone in
// memory too: the entry goes back to what local storage holds, and the
// page is told which keys were not saved, so that it can say so. Other
// tabs of the page share the same local storage; their writes arrive here
// as Changed and Reload, so every tab holds what the browser holds. An
// entry written here and not yet flushed is this tab's latest word: a
// change from elsewhere does not undo it, and the flush writes it over.
//
// Stored values: "s" followed by the text, or "i" followed by the decimal
// integer, so that a string "1" and an integer 1 stay apart. A page is "c"
// followed by its 256 cells, two characters each; a cell without an entry
// is two U+0100 (outside Latin-1, so never the kit's text). A cell whose
// entry is not a two-character text (no write of the kit makes one) is
// stored under its own key, "2000.dat", as are the cells of an older page
// that stored every cell so; those are folded into pages on the next
// flush. Text is one byte a character (Latin-1) inside the kit and one
// UTF-16 code unit a character in local storage.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/pref_store.h"

namespace web {

class WebPrefStore : public engine::MemoryPrefStore {
 public:
  static constexpr const char* kPrefix = "kit85:";

  // Reads every entry under the prefix from local storage.
  WebPrefStore();

  void SetString(std::string_view key, std::string_view value) override;
  void SetCell(uint16_t cell, const char (&text)[2]) override;
  void SetInt(std::string_view key, int32_t value) override;
  void Erase(std::string_view key) override;
  void DeleteAll() override;

  // One entry found in local storage at start-up: key without the prefix,
  // value as stored. False (and nothing kept) when the value is not ours.
  bool Restore(std::string_view key, std::string_view stored);

  // Entries under the prefix that were not ours and were skipped.
  int skipped() const { return skipped_; }

  // An entry whose text changed in memory without this tab's kit writing
  // it (another tab's write, or a refused one undone): its key and the
  // text it read before.
  struct Moved {
    std::string key;
    std::string before;
  };

  // Another tab wrote the entry under key (without the prefix): stored is
  // its value as local storage now holds it, or nullptr when it is gone.
  std::vector<Moved> Changed(std::string_view key, const std::string* stored);
  // Another tab changed local storage wholesale: every entry is read again.
  void Reload();

  // True while something written is not in local storage yet.
  bool pending() const {
    Settle();
    return !dirtyPages_.empty() || !dirtyKeys_.empty();
  }
  // Writes what changed since the last flush to local storage. Each page
  // or entry that the browser refuses is undone in memory and its keys
  // told to the page as not saved.
  std::vector<Moved> Flush();
  // The same for writes that stand or fall together (a program put into
  // memory): when any page is refused, the pages already written get their
  // old values back and every entry of the flush is undone in memory.
  // False then; `refused` names the cells that could not be stored.
  bool FlushAll(std::vector<Moved>& moved, std::vector<std::string>& refused);

 private:
  // What a cell's entry was when the flush window opened.
  struct Before {
    bool had = false;
    engine::PrefEntry entry;
  };

  Before BeforeOf(uint16_t cell) const;
  // Takes in a page as local storage holds it (stored: nullptr when it
  // holds none), but for the cells pending here; the cells whose text
  // changed are added to moved.
  void TakePage(int page, const std::string* stored, std::vector<Moved>& moved);
  // The same with what local storage holds now, when that is not what this
  // tab last saw there.
  void TakeStored(int page, std::vector<Moved>& moved);
  void Touch(std::string_view key);
  void TouchCell(uint16_t cell);
  // The page's value as local storage should hold it, from memory.
  std::string PageValue(int page) const;
  // Reads a stored page into memory, leaving alone the cells pending here
  // and those that local storage keeps under keys of their own; the cells
  // whose text changed are added to moved. False when it is not a page.
  bool LoadPage(int page, std::string_view stored, std::vector<Moved>* moved);
  // Puts back the entry of key as it was before the flush window.
  void Undo(const std::string& key, const Before& before, std::vector<Moved>& moved);
  bool ReadsTheSame(std::string_view key, const Before& before) const;
  // The cells of a page that local storage holds under keys of their own
  // but that the page can hold: once the page is written, those keys go.
  std::vector<uint16_t> Folded(int page) const;
  void DropOwnKeys(const std::vector<uint16_t>& cells);
  void ClearPending();
  // Something waits for a flush that the page was asked for: written
  // pages or keys, or memory cells whose writes the kit still holds.
  bool Waiting() const { return !dirtyPages_.empty() || !dirtyKeys_.empty() || flushAsked_; }
  void WritesHeld() override;
  // Tells the page which keys were not saved.
  void Report(const std::vector<std::string>& refused);
  void ReadAll();

  int skipped_ = 0;
  // The page was asked for a flush for writes the kit held back.
  bool flushAsked_ = false;
  // The pages and other keys written since the last flush, with what each
  // entry held before.
  std::vector<int> dirtyPages_;
  std::bitset<256> pageDirty_;
  std::vector<uint16_t> dirtyCells_;
  // A pending cell's entry before, compact (a run touches thousands of
  // cells a frame): none, a two-character text, or another entry kept in
  // oddBefore_.
  struct CellBefore {
    enum Kind : uint8_t { kNone, kText, kOther };
    Kind kind = kNone;
    char text[2] = {0, 0};
  };
  std::bitset<65536> touched_;
  std::unique_ptr<CellBefore[]> cellBefore_;
  std::unordered_map<uint16_t, engine::PrefEntry> oddBefore_;
  std::vector<std::string> dirtyKeys_;
  std::unordered_map<std::string, Before> keyBefore_;
  // What local storage holds for each page (empty: no entry), as UTF-8.
  std::array<std::string, 256> storedPages_;
  // Cells that local storage holds under a key of their own.
  std::bitset<65536> ownKey_;
};

}  // namespace web

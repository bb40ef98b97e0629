#include "web/web_store.h"

#include <charconv>
#include <cstdlib>
#include <emscripten.h>

#include "text/text_out.h"
#include "web/web_js.h"

namespace web {

namespace {

// The store that is filling itself from local storage right now.
WebPrefStore* g_restoring = nullptr;

// U+0100 in UTF-8: half the mark of a cell without an entry in a page.
constexpr char kNone[] = "\xC4\x80";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cell of a key "2000.dat" (four uppercase hex digits), or -1.
int CellOf(std::string_view key) {
  if (key.size() != 8 || key.substr(4) != ".dat") return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = HexDigit(key[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The page of a key "mem.20" (two uppercase hex digits), or -1.
int PageOf(std::string_view key) {
  if (key.size() != 6 || key.substr(0, 4) != "mem.") return -1;
  const int hi = HexDigit(key[4]), lo = HexDigit(key[5]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

std::string CellKey(uint16_t cell) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[cell >> 12], kDigits[(cell >> 8) & 15], kDigits[(cell >> 4) & 15], kDigits[cell & 15], '.', 'd', 'a', 't'};
}

std::string PageKey(int page) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string(WebPrefStore::kPrefix) + "mem." + kDigits[page >> 4] + kDigits[page & 15];
}

// A cell entry that a page can hold: a text of two characters.
bool InPage(const engine::PrefEntry* e) { return e != nullptr && !e->isInt && e->text.size() == 2; }

std::string Stored(const engine::PrefEntry& e) {
  return e.isInt ? "i" + std::to_string(e.intValue) : textout::Utf8("s" + e.text);
}

// The text an entry reads as, for the page's notices of changed cells.
std::string TextOf(const engine::PrefEntry* e) { return e == nullptr || e->isInt ? "00" : e->text; }

// What local storage holds under key (with the prefix): false when it
// holds nothing there.
bool ReadStored(const std::string& key, std::string& out) {
  char* v = js_store_get(key.c_str());
  if (v == nullptr) return false;
  out = v;
  std::free(v);
  return true;
}

// One code point of UTF-8 at text[i], moving i past it; -1 when the text
// is not UTF-8 there.
int32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  if ((c & 0xE0) != 0xC0 || i + 1 >= text.size()) return -1;
  const auto d = static_cast<unsigned char>(text[i + 1]);
  if ((d & 0xC0) != 0x80) return -1;
  i += 2;
  return (c & 0x1F) << 6 | (d & 0x3F);
}

}  // namespace

WebPrefStore::WebPrefStore() { ReadAll(); }

void WebPrefStore::ReadAll() {
  g_restoring = this;
  js_store_read_all(kPrefix);
  g_restoring = nullptr;
  // Cells stored one a key (by an older page) go into their pages at the
  // first flush.
  bool any = false;
  for (int cell = 0; cell < 0x10000; ++cell) {
    if (!ownKey_[cell] || !InPage(CellEntry(static_cast<uint16_t>(cell)))) continue;
    const int page = cell >> 8;
    if (!pageDirty_[page]) {
      pageDirty_[page] = true;
      dirtyPages_.push_back(page);
    }
    any = true;
  }
  if (any) js_store_pending();
}

bool WebPrefStore::Restore(std::string_view key, std::string_view stored) {
  if (const int page = PageOf(key); page >= 0) {
    storedPages_[page].assign(stored);
    if (LoadPage(page, stored, nullptr)) return true;
    storedPages_[page].clear();
    ++skipped_;
    return false;
  }
  // A value that is not ours is skipped: the cache stays as it was.
  engine::PrefEntry entry;
  if (stored.empty()) {
    ++skipped_;
    return false;
  }
  const std::string_view body = stored.substr(1);
  if (stored[0] == 's') {
    entry.text.assign(body);
  } else if (stored[0] == 'i') {
    int32_t v = 0;
    const char* end = body.data() + body.size();
    auto [p, ec] = std::from_chars(body.data(), end, v);
    if (body.empty() || ec != std::errc() || p != end) {
      ++skipped_;
      return false;
    }
    entry.isInt = true;
    entry.intValue = v;
  } else {
    ++skipped_;
    return false;
  }
  if (const int cell = CellOf(key); cell >= 0) ownKey_[cell] = true;
  LoadEntry(std::string(key), std::move(entry));
  return true;
}

bool WebPrefStore::LoadPage(int page, std::string_view stored, std::vector<Moved>* moved) {
  // "c" and 256 cells of two characters, each Latin-1 or U+0100.
  if (stored.empty() || stored[0] != 'c') return false;
  char text[512];
  bool none[256];
  std::size_t at = 1;
  for (int i = 0; i < 512; ++i) {
    if (at >= stored.size()) return false;
    const int32_t cp = NextCodePoint(stored, at);
    if (cp < 0 || cp > 0x100) return false;
    if (i % 2 == 0) none[i / 2] = cp == 0x100;
    else if ((cp == 0x100) != none[i / 2]) return false;
    text[i] = static_cast<char>(cp);
  }
  if (at != stored.size()) return false;
  for (int i = 0; i < 256; ++i) {
    const auto cell = static_cast<uint16_t>(page << 8 | i);
    if (ownKey_[cell] || touched_[cell]) continue;
    const engine::PrefEntry* e = CellEntry(cell);
    const std::string_view now(text + 2 * i, 2);
    if (none[i] ? e == nullptr : InPage(e) && e->text == now) continue;
    const std::string before = TextOf(e);
    const std::string key = CellKey(cell);
    if (none[i]) {
      MemoryPrefStore::Erase(key);
    } else {
      engine::PrefEntry entry;
      entry.text.assign(now);
      LoadEntry(key, std::move(entry));
    }
    if (moved) moved->push_back({key, before});
  }
  return true;
}

std::string WebPrefStore::PageValue(int page) const {
  std::string out = "c";
  out.reserve(1 + 256 * 4);
  for (int i = 0; i < 256; ++i) {
    const auto cell = static_cast<uint16_t>(page << 8 | i);
    const engine::PrefEntry* e = CellEntry(cell);
    if (!InPage(e)) {
      out += kNone;
      out += kNone;
      continue;
    }
    for (const char c : e->text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x80) {
        out += c;
      } else {
        out += static_cast<char>(0xC0 | u >> 6);
        out += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
  }
  return out;
}

void WebPrefStore::TouchCell(uint16_t cell) {
  const bool wasPending = Waiting();
  if (touched_[cell]) return;
  touched_[cell] = true;
  if (!cellBefore_) cellBefore_ = std::make_unique<CellBefore[]>(0x10000);
  CellBefore& b = cellBefore_[cell];
  const engine::PrefEntry* e = CellEntry(cell);
  if (e == nullptr) {
    b.kind = CellBefore::kNone;
  } else if (InPage(e)) {
    b.kind = CellBefore::kText;
    b.text[0] = e->text[0];
    b.text[1] = e->text[1];
  } else {
    b.kind = CellBefore::kOther;
    oddBefore_[cell] = *e;
  }
  dirtyCells_.push_back(cell);
  const int page = cell >> 8;
  if (!pageDirty_[page]) {
    pageDirty_[page] = true;
    dirtyPages_.push_back(page);
  }
  if (!wasPending) js_store_pending();
}

void WebPrefStore::TakePage(int page, const std::string* stored, std::vector<Moved>& moved) {
  if (stored != nullptr && LoadPage(page, *stored, &moved)) {
    storedPages_[page] = *stored;
    return;
  }
  // Gone (or not a page): its cells have no entries, but for those
  // pending here or kept under keys of their own.
  storedPages_[page].clear();
  for (int i = 0; i < 256; ++i) {
    const auto cell = static_cast<uint16_t>(page << 8 | i);
    const engine::PrefEntry* e = CellEntry(cell);
    if (e == nullptr || ownKey_[cell] || touched_[cell]) continue;
    moved.push_back({CellKey(cell), TextOf(e)});
    MemoryPrefStore::Erase(moved.back().key);
  }
}

void WebPrefStore::TakeStored(int page, std::vector<Moved>& moved) {
  // Another tab's write (or delete) whose news is still on its way is
  // taken in first: the cells this tab did not write follow that tab.
  std::string now;
  const bool has = ReadStored(PageKey(page), now);
  if (has ? now == storedPages_[page] : storedPages_[page].empty()) return;
  TakePage(page, has ? &now : nullptr, moved);
}

WebPrefStore::Before WebPrefStore::BeforeOf(uint16_t cell) const {
  Before b;
  const CellBefore& c = cellBefore_[cell];
  if (c.kind == CellBefore::kText) {
    b.had = true;
    b.entry.text.assign(c.text, 2);
  } else if (c.kind == CellBefore::kOther) {
    b.had = true;
    b.entry = oddBefore_.at(cell);
  }
  return b;
}

void WebPrefStore::Touch(std::string_view key) {
  if (const int cell = CellOf(key); cell >= 0) {
    TouchCell(static_cast<uint16_t>(cell));
    return;
  }
  const std::string k(key);
  if (keyBefore_.count(k)) return;
  const bool wasPending = Waiting();
  Before& b = keyBefore_[k];
  if (const engine::PrefEntry* e = Find(key)) {
    b.had = true;
    b.entry = *e;
  }
  dirtyKeys_.push_back(k);
  if (!wasPending) js_store_pending();
}

void WebPrefStore::WritesHeld() {
  if (!Waiting()) js_store_pending();
  flushAsked_ = true;
}

void WebPrefStore::SetString(std::string_view key, std::string_view value) {
  Settle();
  Touch(key);
  MemoryPrefStore::SetString(key, value);
}

void WebPrefStore::SetCell(uint16_t cell, const char (&text)[2]) {
  Settle();
  TouchCell(cell);
  MemoryPrefStore::SetCell(cell, text);
}

void WebPrefStore::SetInt(std::string_view key, int32_t value) {
  Settle();
  Touch(key);
  MemoryPrefStore::SetInt(key, value);
}

void WebPrefStore::Erase(std::string_view key) {
  if (Find(key) == nullptr) return;
  Touch(key);
  MemoryPrefStore::Erase(key);
}

void WebPrefStore::DeleteAll() {
  Settle();
  MemoryPrefStore::DeleteAll();
  ClearPending();
  for (std::string& p : storedPages_) p.clear();
  ownKey_.reset();
  js_store_delete_all(kPrefix);
}

void WebPrefStore::ClearPending() {
  dirtyPages_.clear();
  pageDirty_.reset();
  dirtyCells_.clear();
  touched_.reset();
  oddBefore_.clear();
  dirtyKeys_.clear();
  keyBefore_.clear();
  flushAsked_ = false;
}

std::vector<WebPrefStore::Moved> WebPrefStore::Changed(std::string_view key, const std::string* stored) {
  Settle();
  std::vector<Moved> moved;
  if (const int page = PageOf(key); page >= 0) {
    TakePage(page, stored, moved);
    return moved;
  }
  const int cell = CellOf(key);
  if (cell >= 0) ownKey_[cell] = stored != nullptr;
  // This tab's own unflushed write is the later one: it stays.
  if (cell >= 0 ? touched_[cell] : keyBefore_.count(std::string(key)) > 0) {
    return moved;
  }
  const std::string before = TextOf(Find(key));
  // Gone from local storage already: only the cache forgets it.
  if (stored == nullptr || !Restore(key, *stored)) {
    MemoryPrefStore::Erase(key);
    if (cell >= 0) ownKey_[cell] = false;
  }
  moved.push_back({std::string(key), before});
  return moved;
}

void WebPrefStore::Reload() {
  Settle();
  MemoryPrefStore::DeleteAll();
  ClearPending();
  for (std::string& p : storedPages_) p.clear();
  ownKey_.reset();
  skipped_ = 0;
  ReadAll();
}

bool WebPrefStore::ReadsTheSame(std::string_view key, const Before& before) const {
  const engine::PrefEntry* e = Find(key);
  if (!before.had) {
    // A cell that had no entry reads "00": its first read writes nothing
    // that could be lost.
    return e == nullptr || (CellOf(key) >= 0 && !e->isInt && e->text == "00");
  }
  if (e == nullptr || e->isInt != before.entry.isInt) return false;
  return e->isInt ? e->intValue == before.entry.intValue : e->text == before.entry.text;
}

void WebPrefStore::Undo(const std::string& key, const Before& before, std::vector<Moved>& moved) {
  const engine::PrefEntry* e = Find(key);
  const std::string now = TextOf(e);
  if (before.had) {
    LoadEntry(key, before.entry);
  } else if (e != nullptr) {
    MemoryPrefStore::Erase(key);
  }
  moved.push_back({key, now});
}

std::vector<uint16_t> WebPrefStore::Folded(int page) const {
  std::vector<uint16_t> out;
  for (int i = 0; i < 256; ++i) {
    const auto cell = static_cast<uint16_t>(page << 8 | i);
    if (ownKey_[cell] && InPage(CellEntry(cell))) out.push_back(cell);
  }
  return out;
}

void WebPrefStore::DropOwnKeys(const std::vector<uint16_t>& cells) {
  for (const uint16_t c : cells) {
    js_store_remove((kPrefix + CellKey(c)).c_str());
    ownKey_[c] = false;
  }
}

std::vector<WebPrefStore::Moved> WebPrefStore::Flush() {
  Settle();
  std::vector<Moved> moved;
  std::vector<std::string> refused;
  // The pending cells, page by page.
  std::unordered_map<int, std::vector<uint16_t>> byPage;
  for (const uint16_t cell : dirtyCells_) byPage[cell >> 8].push_back(cell);
  for (const int page : dirtyPages_) {
    const std::string key = PageKey(page);
    TakeStored(page, moved);
    const std::string value = PageValue(page);
    const std::vector<uint16_t> folded = Folded(page);
    bool ok = value == storedPages_[page] || js_store_write(key.c_str(), value.c_str());
    if (!ok && !folded.empty()) {
      // A full store: the cells under keys of their own make room for
      // their page, or come back if it still does not fit.
      for (const uint16_t c : folded) js_store_remove((kPrefix + CellKey(c)).c_str());
      ok = js_store_write(key.c_str(), value.c_str());
      if (!ok) {
        for (const uint16_t c : folded) {
          const Before b = touched_[c] ? BeforeOf(c) : Before{};
          js_store_write((kPrefix + CellKey(c)).c_str(), Stored(b.had ? b.entry : *CellEntry(c)).c_str());
        }
      }
    }
    if (ok) {
      storedPages_[page] = value;
      DropOwnKeys(folded);
    }
    for (const uint16_t cell : byPage[page]) {
      const std::string ck = CellKey(cell);
      const engine::PrefEntry* e = CellEntry(cell);
      bool cellOk = ok;
      // An entry a page cannot hold goes under a key of its own.
      if (e != nullptr && !InPage(e)) {
        cellOk = js_store_write((kPrefix + ck).c_str(), Stored(*e).c_str());
        if (cellOk) ownKey_[cell] = true;
      } else if (ok && ownKey_[cell]) {
        js_store_remove((kPrefix + ck).c_str());
        ownKey_[cell] = false;
      }
      if (cellOk) continue;
      const Before b = BeforeOf(cell);
      if (!ReadsTheSame(ck, b)) refused.push_back(ck);
      Undo(ck, b, moved);
    }
  }
  for (const std::string& k : dirtyKeys_) {
    const engine::PrefEntry* e = Find(k);
    const std::string full = kPrefix + textout::Utf8(k);
    if (e == nullptr) {
      js_store_remove(full.c_str());
      continue;
    }
    if (js_store_write(full.c_str(), Stored(*e).c_str())) continue;
    const Before& b = keyBefore_[k];
    if (!ReadsTheSame(k, b)) refused.push_back(k);
    Undo(k, b, moved);
  }
  ClearPending();
  Report(refused);
  return moved;
}

bool WebPrefStore::FlushAll(std::vector<Moved>& moved, std::vector<std::string>& refused) {
  Settle();
  // The pages written so far, with what local storage held before.
  std::vector<std::pair<int, std::string>> written;
  bool failed = false;
  for (const int page : dirtyPages_) {
    const std::string key = PageKey(page);
    TakeStored(page, moved);
    const std::string value = PageValue(page);
    if (value == storedPages_[page]) continue;
    if (!js_store_write(key.c_str(), value.c_str())) {
      failed = true;
      break;
    }
    written.emplace_back(page, storedPages_[page]);
    storedPages_[page] = value;
  }
  if (!failed) {
    for (const auto& w : written) DropOwnKeys(Folded(w.first));
    // Cells under keys of their own, and any other entries, as a frame's.
    dirtyPages_.clear();
    pageDirty_.reset();
    std::vector<Moved> rest = Flush();
    moved.insert(moved.end(), rest.begin(), rest.end());
    return true;
  }
  // The pages written go back to what they were (no larger than now, so
  // they fit), and memory goes back to what local storage holds.
  for (const auto& [page, old] : written) {
    const std::string key = PageKey(page);
    if (old.empty()) js_store_remove(key.c_str());
    else js_store_write(key.c_str(), old.c_str());
    storedPages_[page] = old;
  }
  for (const uint16_t cell : dirtyCells_) {
    const std::string ck = CellKey(cell);
    const Before b = BeforeOf(cell);
    if (!ReadsTheSame(ck, b)) refused.push_back(ck);
    Undo(ck, b, moved);
  }
  for (const std::string& k : dirtyKeys_) {
    const Before& b = keyBefore_[k];
    if (!ReadsTheSame(k, b)) refused.push_back(k);
    Undo(k, b, moved);
  }
  ClearPending();
  Report(refused);
  return false;
}

void WebPrefStore::Report(const std::vector<std::string>& refused) {
  if (refused.empty()) return;
  std::string list;
  for (const std::string& k : refused) list += textout::Utf8(kPrefix + k) + "\n";
  js_store_refused(list.c_str());
}

}  // namespace web

// Called back by js_store_read_all for each entry (UTF-8 key without the
// prefix, UTF-8 value). A page's value stays UTF-8: its empty cells are
// outside Latin-1.
extern "C" EMSCRIPTEN_KEEPALIVE int kit85_store_restore(const char* key, const char* value) {
  if (web::g_restoring == nullptr) return 0;
  std::string k, v;
  if (!textout::Latin1(key, k)) return 0;
  if (web::PageOf(k) >= 0) return web::g_restoring->Restore(k, value) ? 1 : 0;
  if (!textout::Latin1(value, v)) return 0;
  return web::g_restoring->Restore(k, v) ? 1 : 0;
}

#include "web/web_store.h"

#include <charconv>
#include <emscripten.h>

#include "text/text_out.h"
#include "web/web_js.h"

namespace web {

namespace {

// The store that is filling itself from local storage right now.
WebPrefStore* g_restoring = nullptr;

}  // namespace

WebPrefStore::WebPrefStore() {
  g_restoring = this;
  js_store_read_all(kPrefix);
  g_restoring = nullptr;
}

bool WebPrefStore::Restore(std::string_view key, std::string_view stored) {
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
  LoadEntry(std::string(key), std::move(entry));
  return true;
}

void WebPrefStore::SetString(std::string_view key, std::string_view value) {
  std::string stored = "s";
  stored.append(value);
  const std::string fullKey = kPrefix + textout::Utf8(key);
  if (js_store_write(fullKey.c_str(), textout::Utf8(stored).c_str())) {
    MemoryPrefStore::SetString(key, value);
    return;
  }
  // A write that would not change what the entry reads loses nothing: the
  // same text again, or "00" into a cell that has none (the first read of
  // a cell makes it).
  const engine::PrefEntry* e = Find(key);
  const bool cell = key.size() == 8 && key.substr(4) == ".dat";
  if (e != nullptr ? !e->isInt && e->text == value : cell && value == "00") return;
  js_store_refused(fullKey.c_str());
}

void WebPrefStore::SetInt(std::string_view key, int32_t value) {
  const std::string stored = "i" + std::to_string(value);
  const std::string fullKey = kPrefix + textout::Utf8(key);
  if (js_store_write(fullKey.c_str(), stored.c_str())) {
    MemoryPrefStore::SetInt(key, value);
    return;
  }
  const engine::PrefEntry* e = Find(key);
  if (e == nullptr || !e->isInt || e->intValue != value) js_store_refused(fullKey.c_str());
}

void WebPrefStore::Changed(std::string_view key, const std::string* stored) {
  // Gone from local storage already: only the cache forgets it.
  if (stored == nullptr || !Restore(key, *stored)) MemoryPrefStore::Erase(key);
}

void WebPrefStore::Reload() {
  MemoryPrefStore::DeleteAll();
  skipped_ = 0;
  g_restoring = this;
  js_store_read_all(kPrefix);
  g_restoring = nullptr;
}

void WebPrefStore::Erase(std::string_view key) {
  if (Find(key) == nullptr) return;
  MemoryPrefStore::Erase(key);
  js_store_remove((kPrefix + textout::Utf8(key)).c_str());
}

void WebPrefStore::DeleteAll() {
  MemoryPrefStore::DeleteAll();
  js_store_delete_all(kPrefix);
}

}  // namespace web

// Called back by js_store_read_all for each entry (UTF-8 key without the
// prefix, UTF-8 value).
extern "C" EMSCRIPTEN_KEEPALIVE int kit85_store_restore(const char* key, const char* value) {
  if (web::g_restoring == nullptr) return 0;
  std::string k, v;
  if (!textout::Latin1(key, k) || !textout::Latin1(value, v)) return 0;
  return web::g_restoring->Restore(k, v) ? 1 : 0;
}

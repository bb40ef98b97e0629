#include "native/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace native {

namespace {

// "K85S": marks a SQLite file as a kit store.
constexpr int kApplicationId = 0x4B383553;

}  // namespace

void SqliteStore::Fail(const std::string& what) const {
  std::string msg = path_ + ": " + what;
  if (db_ != nullptr) {
    const char* detail = sqlite3_errmsg(db_);
    if (detail != nullptr && *detail) msg += std::string(" (") + detail + ")";
  }
  throw StoreError(msg);
}

void SqliteStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string what = err ? err : "statement failed";
    sqlite3_free(err);
    Fail(what);
  }
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  struct stat st;
  const bool fresh = ::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0);
  if (!fresh && !S_ISREG(st.st_mode)) throw StoreError(path + ": is not a file");

  const int flags = SQLITE_OPEN_READWRITE | (fresh ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    try {
      Fail("cannot open the store");
    } catch (...) {
      sqlite3_close(db_);
      db_ = nullptr;
      throw;
    }
  }
  try {
    sqlite3_busy_timeout(db_, 2000);
    if (!fresh) {
      // Look before touching anything: a file of someone else's stays as
      // it is.
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st, nullptr) != SQLITE_OK) {
        Fail("is not a Kit85 store");
      }
      const int rc = sqlite3_step(st);
      const int id = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
      sqlite3_finalize(st);
      if (rc != SQLITE_ROW) Fail("is not a Kit85 store");
      if (id != kApplicationId) throw StoreError(path + ": is not a Kit85 store");
    }
    if (fresh) {
      // One transaction marks the file and makes the table, so a new store
      // is either whole or empty.
      Exec("BEGIN");
      Exec("PRAGMA application_id=1261974867");
      Exec("CREATE TABLE IF NOT EXISTS entries(key BLOB PRIMARY KEY, is_int INTEGER NOT NULL, "
           "int_value INTEGER NOT NULL, text BLOB NOT NULL) WITHOUT ROWID");
      Exec("COMMIT");
    }
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, is_int, int_value, text FROM entries", -1, &all, nullptr) != SQLITE_OK) {
      Fail("is not a Kit85 store");
    }
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      std::string key(static_cast<const char*>(sqlite3_column_blob(all, 0)) ?: "",
                      static_cast<std::size_t>(sqlite3_column_bytes(all, 0)));
      engine::PrefEntry e;
      e.isInt = sqlite3_column_int(all, 1) != 0;
      e.intValue = sqlite3_column_int(all, 2);
      const void* text = sqlite3_column_blob(all, 3);
      e.text.assign(text ? static_cast<const char*>(text) : "", static_cast<std::size_t>(sqlite3_column_bytes(all, 3)));
      LoadEntry(std::move(key), std::move(e));
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) Fail("cannot read the store");
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO entries(key, is_int, int_value, text) VALUES(?1, ?2, ?3, ?4) "
                           "ON CONFLICT(key) DO UPDATE SET is_int=excluded.is_int, "
                           "int_value=excluded.int_value, text=excluded.text",
                           -1, &upsert_, nullptr) != SQLITE_OK) {
      Fail("cannot prepare a write");
    }
  } catch (...) {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteStore::~SqliteStore() {
  try {
    EndFrame();
  } catch (...) {
    // Nothing more can be done for a store that cannot commit at close.
  }
  sqlite3_finalize(upsert_);
  sqlite3_close(db_);
}

void SqliteStore::Begin() {
  if (!inTransaction_) {
    Exec("BEGIN");
    inTransaction_ = true;
  }
}

void SqliteStore::Write(std::string_view key, bool isInt, int32_t intValue, std::string_view text) {
  Begin();
  sqlite3_bind_blob(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, isInt ? 1 : 0);
  sqlite3_bind_int(upsert_, 3, intValue);
  sqlite3_bind_blob(upsert_, 4, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) Fail("cannot write an entry");
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  Write(key, false, 0, value);
  MemoryPrefStore::SetString(key, value);
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
  Write(key, true, value, {});
  MemoryPrefStore::SetInt(key, value);
}

void SqliteStore::DeleteAll() {
  Begin();
  Exec("DELETE FROM entries");
  MemoryPrefStore::DeleteAll();
}

void SqliteStore::EndFrame() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  Exec("COMMIT");
}

}  // namespace native

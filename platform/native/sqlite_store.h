// The native preference store: SQLite in WAL mode, with every entry also
// kept in memory so that a read is a hash probe.
//
// Each write reaches SQLite at once, inside the frame's transaction; the
// transaction commits at the end of the frame and when the store closes,
// so a crash loses at most the last frame. A file that is not a kit store
// is refused and never touched.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace native {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteStore : public engine::MemoryPrefStore {
 public:
  // Opens the store at path, creating it when missing. Throws StoreError,
  // whose message names the file, when it cannot be opened or is not a kit
  // store.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, int32_t value) override;
  void DeleteAll() override;
  // Commits the frame's writes.
  void EndFrame() override;

  const std::string& path() const { return path_; }

 private:
  void Fail(const std::string& what) const;
  void Exec(const char* sql);
  void Begin();
  void Write(std::string_view key, bool isInt, int32_t intValue, std::string_view text);

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool inTransaction_ = false;
};

}  // namespace native

// The native preference store: SQLite in WAL mode, with every entry also
// kept in memory so that a read is a hash probe.
//
// Each write reaches SQLite inside the frame's transaction (a write of a
// memory cell when the kit's memory gives it over, before anything reads
// the store and by the frame's end at the latest); the transaction commits
// at the end of the frame and when the store closes, so a crash loses at
// most the last frame. A file that is not a kit store
// is refused and never touched.
//
// One process at a time holds a store: it keeps an exclusive flock on the
// lock file beside the store (the store's name, every link and "." and ".."
// resolved, with ".lock" appended; its process id written inside), so
// a second kit on the same store is refused at once, naming the process
// that holds it, instead of reading memory that goes stale under it. The
// lock file stays; the lock itself ends with the process, however it ends.
// A reader such as the sqlite3 shell takes no part in this and may look at
// the store at any time.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace native {

class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const std::string& what, bool full = false) : std::runtime_error(what), full_(full) {}
  // The disk (or the user's quota, or the file size limit) took no more:
  // the writes since the last commit are rolled back, the store is whole.
  bool full() const { return full_; }

 private:
  bool full_ = false;
};

class SqliteStore : public engine::MemoryPrefStore {
 public:
  // Opens the store at path, creating it when missing. Throws StoreError,
  // whose message names the file and the cause, when it cannot be opened
  // (its folder is missing or read-only, another process holds it, it is
  // damaged) or is not a kit store.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  void SetString(std::string_view key, std::string_view value) override;
  void SetCell(uint16_t cell, const char (&text)[2]) override;
  void SetInt(std::string_view key, int32_t value) override;
  void Erase(std::string_view key) override;
  void DeleteAll() override;

 protected:
  // Commits the frame's writes.
  void Commit() override;

 public:

  const std::string& path() const { return path_; }
  // The store's files, which nothing else may write: the store, SQLite's
  // write-ahead log, index and rollback journal, and the lock file.
  std::vector<std::string> Files() const;

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  // The error of SQLite's last call while doing something: a damaged store
  // says so; anything else names SQLite's and the system's reason.
  [[noreturn]] void FailSqlite(const std::string& doing) const;
  bool OutOfRoom() const;
  void CheckPlace(bool& fresh);
  void Lock();
  void Exec(const char* sql);
  void Begin();
  // Ends a transaction that a failed write or commit left open.
  void RollBack();
  void Write(std::string_view key, bool isInt, int32_t intValue, std::string_view text);

  std::string path_;
  std::string resolved_;  // path_ with its links resolved
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  bool inTransaction_ = false;
  int lockFd_ = -1;
};

}  // namespace native

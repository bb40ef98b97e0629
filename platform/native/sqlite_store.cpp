#include "native/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace native {

namespace {

// "K85S": marks a SQLite file as a kit store.
constexpr int kApplicationId = 0x4B383553;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void SqliteStore::Fail(const std::string& what) const {
  std::string msg = path_ + ": " + what;
  if (db_ != nullptr) {
    const char* detail = sqlite3_errmsg(db_);
    if (detail != nullptr && *detail) msg += std::string(" (") + detail + ")";
  }
  throw StoreError(msg);
}

void SqliteStore::FailSqlite(const std::string& doing) const {
  const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) & 0xFF : SQLITE_CANTOPEN;
  const char* detail = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) throw StoreError(path_ + ": the store is damaged: " + detail);
  std::string msg = path_ + ": " + doing + ": " + detail;
  const int sys = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
  if (sys != 0) msg += std::string(" (") + std::strerror(sys) + ")";
  // SQLite says "full" for a short write; a write refused outright shows
  // as an I/O error whose system reason is the full disk, the quota or
  // the file size limit.
  const bool full = code == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT || sys == EFBIG ||
                    (code == SQLITE_IOERR && sys == 0 && OutOfRoom());
  throw StoreError(msg, full);
}

// SQLite does not always keep the system's reason for a failed write; the
// disk's free space and the file size limit tell whether it was room.
bool SqliteStore::OutOfRoom() const {
  struct statvfs fs;
  if (::statvfs(FolderOf(path_).c_str(), &fs) == 0 && fs.f_bavail == 0) return true;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  for (const std::string& file : {path_, path_ + "-wal"}) {
    struct stat st;
    // Within a page or two of the limit: the next write would have crossed it.
    if (::stat(file.c_str(), &st) == 0 && static_cast<rlim_t>(st.st_size) + (1u << 16) >= limit.rlim_cur) return true;
  }
  return false;
}

void SqliteStore::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    sqlite3_free(err);
    FailSqlite("cannot use the store");
  }
}

namespace {

// What the file's SQLite header says: not SQLite at all, someone else's
// database, or a kit store (which SQLite may still find damaged inside).
enum class Header { kForeign, kOtherDatabase, kKitStore };

Header ReadHeader(int fd) {
  unsigned char h[100];
  std::size_t got = 0;
  while (got < sizeof h) {
    const ssize_t n = ::pread(fd, h + got, sizeof h - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof h || std::memcmp(h, "SQLite format 3", 16) != 0) return Header::kForeign;
  const uint32_t id = static_cast<uint32_t>(h[68]) << 24 | static_cast<uint32_t>(h[69]) << 16 |
                      static_cast<uint32_t>(h[70]) << 8 | h[71];
  return id == static_cast<uint32_t>(kApplicationId) ? Header::kKitStore : Header::kOtherDatabase;
}

// The path with every link and "." or ".." resolved: of the file itself
// when it exists, else of its folder with the name appended.
std::string Resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  if (::realpath(FolderOf(path).c_str(), buf) != nullptr) {
    const std::string folder = buf;
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return (folder == "/" ? folder : folder + "/") + name;
  }
  return path;
}

}  // namespace

std::vector<std::string> SqliteStore::Files() const {
  return {path_, path_ + "-wal", path_ + "-shm", path_ + "-journal", resolved_ + ".lock"};
}

void SqliteStore::CheckPlace(bool& fresh) {
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT) throw StoreError(path_ + ": cannot reach the store: " + std::strerror(errno));
    fresh = true;
  } else if (S_ISDIR(st.st_mode)) {
    throw StoreError(path_ + ": is a folder, not a store");
  } else if (!S_ISREG(st.st_mode)) {
    throw StoreError(path_ + ": is not a file");
  } else {
    fresh = st.st_size == 0;
  }
  // SQLite keeps its write-ahead log and index beside the store, and the
  // lock file lives there too: the folder must take new files.
  const std::string folder = FolderOf(path_);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw StoreError(path_ + ": the folder " + folder + " does not exist");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw StoreError(path_ + ": cannot write in the folder " + folder + " (" + std::strerror(errno) +
                     "); the store needs a folder it can write to");
  }
  if (fresh) return;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw StoreError(path_ + ": cannot read the store: " + std::strerror(errno));
  const Header header = ReadHeader(fd);
  ::close(fd);
  // Look before touching anything: a file of someone else's stays as it is.
  if (header != Header::kKitStore) throw StoreError(path_ + ": is not a Kit85 store");
  if (::access(path_.c_str(), W_OK) != 0) {
    throw StoreError(path_ + ": the store is read-only (" + std::string(std::strerror(errno)) + ")");
  }
}

void SqliteStore::Lock() {
  // The resolved name, so that a link to the store and the store's own name
  // meet at one lock.
  const std::string lockPath = resolved_ + ".lock";
  lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Someone else's lock file that this user may not write still locks.
  if (lockFd_ < 0 && errno == EACCES) lockFd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd_ < 0) throw StoreError(path_ + ": cannot make the lock file " + lockPath + ": " + std::strerror(errno));
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    std::string holder;
    if (err == EWOULDBLOCK) {
      // The owner writes its process id just after it takes the lock.
      for (int tries = 0; tries < 50 && holder.empty(); ++tries) {
        char buf[32] = {};
        const ssize_t n = ::pread(lockFd_, buf, sizeof buf - 1, 0);
        for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) holder += buf[i];
        if (holder.empty()) ::usleep(10000);
      }
    }
    ::close(lockFd_);
    lockFd_ = -1;
    if (err != EWOULDBLOCK) throw StoreError(path_ + ": cannot lock the store: " + std::strerror(err));
    throw StoreError(path_ + ": the store is in use by another kit85 process" +
                     (holder.empty() ? std::string() : " (PID " + holder + ")") +
                     "; one kit at a time can hold a store");
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds without the note; a refused second kit just cannot
    // name this process.
  }
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  bool fresh = false;
  CheckPlace(fresh);
  resolved_ = Resolved(path_);
  Lock();

  const int flags = SQLITE_OPEN_READWRITE | (fresh ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  try {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) FailSqlite("cannot open the store");
    sqlite3_busy_timeout(db_, 2000);
    if (!fresh) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db_, "PRAGMA application_id", -1, &st, nullptr) != SQLITE_OK) {
        FailSqlite("cannot read the store");
      }
      const int rc = sqlite3_step(st);
      const int id = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
      sqlite3_finalize(st);
      if (rc != SQLITE_ROW) FailSqlite("cannot read the store");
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
      FailSqlite("cannot read the store");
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
    if (rc != SQLITE_DONE) FailSqlite("cannot read the store");
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO entries(key, is_int, int_value, text) VALUES(?1, ?2, ?3, ?4) "
                           "ON CONFLICT(key) DO UPDATE SET is_int=excluded.is_int, "
                           "int_value=excluded.int_value, text=excluded.text",
                           -1, &upsert_, nullptr) != SQLITE_OK) {
      FailSqlite("cannot prepare a write");
    }
    if (sqlite3_prepare_v2(db_, "DELETE FROM entries WHERE key = ?1", -1, &erase_, nullptr) != SQLITE_OK) {
      Fail("cannot prepare a delete");
    }
  } catch (...) {
    sqlite3_finalize(erase_);
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
    db_ = nullptr;
    ::close(lockFd_);
    throw;
  }
}

SqliteStore::~SqliteStore() {
  try {
    EndFrame();
  } catch (...) {
    // Nothing more can be done for a store that cannot commit at close.
  }
  sqlite3_finalize(erase_);
  sqlite3_finalize(upsert_);
  sqlite3_close(db_);
  // The lock goes last, once SQLite has let go of the files.
  ::close(lockFd_);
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
  if (rc != SQLITE_DONE) {
    try {
      FailSqlite("cannot write an entry");
    } catch (...) {
      RollBack();
      throw;
    }
  }
}

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  Settle();
  Write(key, false, 0, value);
  MemoryPrefStore::SetString(key, value);
}

void SqliteStore::SetCell(uint16_t cell, const char (&text)[2]) {
  Settle();
  char key[8];
  KeyOfCell(cell, key);
  Write(std::string_view(key, 8), false, 0, std::string_view(text, 2));
  MemoryPrefStore::SetCell(cell, text);
}

void SqliteStore::SetInt(std::string_view key, int32_t value) {
  Settle();
  Write(key, true, value, {});
  MemoryPrefStore::SetInt(key, value);
}

void SqliteStore::Erase(std::string_view key) {
  if (Find(key) == nullptr) return;
  Begin();
  sqlite3_bind_blob(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(erase_);
  sqlite3_reset(erase_);
  sqlite3_clear_bindings(erase_);
  if (rc != SQLITE_DONE) Fail("cannot delete an entry");
  MemoryPrefStore::Erase(key);
}

void SqliteStore::DeleteAll() {
  Settle();
  Begin();
  Exec("DELETE FROM entries");
  MemoryPrefStore::DeleteAll();
}

void SqliteStore::RollBack() {
  inTransaction_ = false;
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteStore::Commit() {
  Settle();
  if (!inTransaction_) return;
  try {
    Exec("COMMIT");
  } catch (...) {
    RollBack();
    throw;
  }
  inTransaction_ = false;
}

}  // namespace native

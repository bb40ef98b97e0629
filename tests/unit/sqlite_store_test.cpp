// The native store: durable across processes, refuses files that are not
// its own, and survives a kill in the middle of writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/kit_app.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"
#include "native/sqlite_store.h"

namespace fs = std::filesystem;

namespace {

class StoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit85-store-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "kit.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir;
  std::string path;
};

TEST_F(StoreFile, EntriesSurviveReopening) {
  {
    native::SqliteStore store(path);
    store.SetString("2000.dat", "3E");
    store.SetString("\xc2\x41.dat", "\xc2 ");  // Latin-1 bytes stay exact
    store.SetInt("audio", 0);
    store.EndFrame();
    store.SetString("2001.dat", "05");  // committed when the store closes
  }
  native::SqliteStore again(path);
  EXPECT_EQ(again.Size(), 4u);
  EXPECT_EQ(again.GetString("2000.dat"), "3E");
  EXPECT_EQ(again.GetString("2001.dat"), "05");
  EXPECT_EQ(again.GetString("\xc2\x41.dat"), "\xc2 ");
  ASSERT_NE(again.Find("audio"), nullptr);
  EXPECT_TRUE(again.Find("audio")->isInt);
  EXPECT_EQ(again.GetInt("audio", 7), 0);
}

TEST_F(StoreFile, EraseOfOneEntryIsDurable) {
  {
    native::SqliteStore store(path);
    store.SetString("2000.dat", "3E");
    store.SetString("2001.dat", "05");
    store.EndFrame();
    store.Erase("2000.dat");
    store.Erase("missing");
    EXPECT_FALSE(store.HasKey("2000.dat"));
  }
  native::SqliteStore again(path);
  EXPECT_EQ(again.Size(), 1u);
  EXPECT_FALSE(again.HasKey("2000.dat"));
  EXPECT_EQ(again.GetString("2001.dat"), "05");
}

TEST_F(StoreFile, DeleteAllIsDurable) {
  {
    native::SqliteStore store(path);
    store.SetString("2000.dat", "3E");
    store.EndFrame();
    store.DeleteAll();
    store.SetInt("chkv03", 1);
  }
  native::SqliteStore again(path);
  EXPECT_EQ(again.Size(), 1u);
  EXPECT_EQ(again.GetInt("chkv03", 0), 1);
}

TEST_F(StoreFile, RefusesFilesThatAreNotAKitStoreAndLeavesThemAlone) {
  const std::string text = "not a database at all\n";
  { std::ofstream(path, std::ios::binary) << text; }
  try {
    native::SqliteStore store(path);
    FAIL() << "a text file was opened as a store";
  } catch (const native::StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(Slurp(path), text);

  // Someone else's SQLite database.
  const std::string other = (dir / "other.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Slurp(other);
  EXPECT_THROW(native::SqliteStore store(other), native::StoreError);
  EXPECT_EQ(Slurp(other), before);

  // A folder, and a path whose folder does not exist.
  EXPECT_THROW(native::SqliteStore store(dir.string()), native::StoreError);
  EXPECT_THROW(native::SqliteStore store((dir / "missing" / "kit.db").string()), native::StoreError);
}

// One store, whatever name reaches it: a link to it, a path through "..",
// a fresh store named through a linked folder. The lock holds for all.
TEST_F(StoreFile, TheLockIsOnTheResolvedStore) {
  fs::create_directories(dir / "sub");
  fs::create_symlink("kit.db", dir / "link.db");
  fs::create_directory_symlink(dir, dir / "same");
  const std::string names[] = {(dir / "link.db").string(), (dir / "sub" / ".." / "kit.db").string(),
                               (dir / "same" / "kit.db").string()};
  for (const std::string& other : names) {
    native::SqliteStore store(path);
    try {
      native::SqliteStore second(other);
      FAIL() << other << " opened a second kit on the store";
    } catch (const native::StoreError& e) {
      EXPECT_NE(std::string(e.what()).find("the store is in use by another kit85 process"), std::string::npos)
          << e.what();
    }
  }
  // A store not made yet, named both ways while the first one makes it.
  const std::string fresh = (dir / "new.db").string();
  native::SqliteStore store((dir / "same" / "new.db").string());
  EXPECT_THROW(native::SqliteStore second(fresh), native::StoreError);
}

TEST_F(StoreFile, KillInTheMiddleOfWritingKeepsEveryCommittedFrame) {
  // The child writes frames of 64 cells, each frame's cells carrying the
  // frame's number, and reports each committed frame down a pipe. It is
  // killed while it writes.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    native::SqliteStore store(path);
    for (uint32_t frame = 1;; ++frame) {
      char value[3];
      std::snprintf(value, sizeof value, "%02X", frame & 0xFF);
      for (int cell = 0; cell < 64; ++cell) {
        char key[16];
        std::snprintf(key, sizeof key, "%04X.dat", cell);
        store.SetString(key, value);
      }
      store.SetInt("frame", static_cast<int32_t>(frame));
      store.EndFrame();
      if (::write(fds[1], &frame, sizeof frame) != sizeof frame) ::_exit(1);
    }
  }
  ::close(fds[1]);
  uint32_t committed = 0;
  for (int i = 0; i < 300; ++i) {
    if (::read(fds[0], &committed, sizeof committed) != sizeof committed) break;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Frames reported after our last read were committed too.
  uint32_t later = 0;
  while (::read(fds[0], &later, sizeof later) == sizeof later) committed = later;
  ::close(fds[0]);
  ASSERT_GT(committed, 0u);

  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  native::SqliteStore store(path);
  const int32_t frame = store.GetInt("frame", 0);
  // Every frame reported committed is there; the frame in progress at the
  // kill is either whole or absent.
  EXPECT_GE(static_cast<uint32_t>(frame), committed);
  char value[3];
  std::snprintf(value, sizeof value, "%02X", static_cast<uint32_t>(frame) & 0xFF);
  for (int cell = 0; cell < 64; ++cell) {
    char key[16];
    std::snprintf(key, sizeof key, "%04X.dat", cell);
    EXPECT_EQ(store.GetString(key), value) << key;
  }
}

// The kit's memory gives the store its cells' writes late; by the end of
// each frame they are committed (another reader of the file finds them),
// and a store opened again has them.
TEST_F(StoreFile, ARunsCellWritesAreCommittedByTheFramesEnd) {
  const auto committed = [&](const char* key) {
    sqlite3* db = nullptr;
    std::string text = "none";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT text FROM entries WHERE key = ?1", -1, &st, nullptr);
      sqlite3_bind_blob(st, 1, key, static_cast<int>(std::strlen(key)), SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        text.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
  };
  {
    native::SqliteStore store(path);
    native::HeadlessPlatform platform;
    native::LocalAdService ads;
    KitApp app(platform, store, ads);
    app.BootMain();
    Dat& dat = *app.main()->dat;
    // MVI A,5A ; STA 3000 ; LDA 3001 ; HLT
    const char* program[] = {"3E", "5A", "32", "00", "30", "3A", "01", "30", "76"};
    for (int i = 0; i < 9; ++i) dat.save(Hexconverter::Tohexadecimal4D(0x2000 + i), program[i]);
    for (const char* key : {"GO", "key2", "key0", "key0", "key0", "Fill"}) ASSERT_TRUE(app.engine().Press(key)) << key;
    app.engine().RunFrame(0);
    EXPECT_EQ(committed("3000.dat"), "5A");
    EXPECT_EQ(committed("3001.dat"), "00");  // made by the read
    EXPECT_EQ(committed("2008.dat"), "76");
    // A byte keyed between frames is the store's at once, and the file's
    // at the next frame's end.
    for (const char* key : {"key3", "key0", "key0", "key2", "next", "keyC", "key4", "next"}) {
      ASSERT_TRUE(app.engine().Press(key)) << key;
    }
    EXPECT_EQ(store.GetString("3002.dat"), "C4");
    app.engine().RunFrame(1.0 / 64);
    EXPECT_EQ(committed("3002.dat"), "C4");
  }
  native::SqliteStore again(path);
  EXPECT_EQ(again.GetString("3000.dat"), "5A");
  EXPECT_EQ(again.GetString("3001.dat"), "00");
  EXPECT_EQ(again.GetString("3002.dat"), "C4");
}

}  // namespace

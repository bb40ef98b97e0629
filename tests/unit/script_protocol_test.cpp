// The script protocol's lines, its errors, and the command line of
// `kit85 script`.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/pref_store.h"
#include "script_runner.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result RunLines(const std::string& script) {
  engine::MemoryPrefStore store;
  std::istringstream in(script);
  std::ostringstream out, err;
  const int code = cli::RunScript(in, out, err, store);
  return {code, out.str(), err.str()};
}

TEST(ScriptLines, BadLinesStopTheScriptWithTheirLineNumber) {
  struct Case {
    const char* script;
    const char* out;  // what was printed before the bad line
    const char* errStart;
  };
  const Case cases[] = {
      {"load 0000\nfly\nload 0000\n", "\"00\"\n", "error: line 2: "},
      {"Go\n", "", "error: line 1: "},            // commands are case-sensitive
      {"key\n", "", "error: line 1: "},
      {"key a\n", "", "error: line 1: "},
      {"key 12\n", "", "error: line 1: "},
      {"key 1 2\n", "", "error: line 1: "},
      {"frame 0\n", "", "error: line 1: "},
      {"frame 100000001\n", "", "error: line 1: "},
      {"frame -1\n", "", "error: line 1: "},
      {"frame 1x\n", "", "error: line 1: "},
      {"frame 1 2\n", "", "error: line 1: "},
      {"poke 2000\n", "", "error: line 1: "},
      {"poke 200 3E\n", "", "error: line 1: "},
      {"poke 2a00 3E\n", "", "error: line 1: "},
      {"load\n", "", "error: line 1: "},
      {"load 2000 2001\n", "", "error: line 1: "},
      {"pref a b\n", "", "error: line 1: "},
      {"state now\n", "", "error: line 1: "},
      {"GO GO\n", "", "error: line 1: "},
      {"entries 1\n", "", "error: line 1: "},
      {"break\n", "", "error: line 1: "},
      {"break 20\n", "", "error: line 1: "},
      {"break 2a00\n", "", "error: line 1: "},
      {"break 2000 2001\n", "", "error: line 1: "},
      {"unbreak 20000\n", "", "error: line 1: "},
      {"back 0\n", "", "error: line 1: "},
      {"back -1\n", "", "error: line 1: "},
      {"back 100000001\n", "", "error: line 1: "},
      {"back 1 2\n", "", "error: line 1: "},
      {"over now\n", "", "error: line 1: "},
  };
  for (const Case& c : cases) {
    const Result r = RunLines(c.script);
    EXPECT_EQ(r.code, 2) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.script << " gave " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// A step back that the kit refuses is no bad line: a note on standard
// error, and the script goes on.
TEST(ScriptLines, RefusedStepsBackAreNotedAndTheScriptGoesOn) {
  const Result r = RunLines("back\npoke 2000 3C 76\nback 3\nload 2000\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "\"3C\"\n");
  EXPECT_EQ(r.err,
            "note: line 1: Step back: nothing to undo, this is the start of the history.\n"
            "note: line 3: Step back: nothing to undo, this is the start of the history.\n");
  const Result over = RunLines("poke 2000 3C C3 00 20\nGO\nkey 2\nkey 0\nkey 0\nkey 0\nFill\nover\n");
  EXPECT_EQ(over.code, 0);
  EXPECT_EQ(over.err.rfind("note: line 8: Step over: a run is in progress", 0), 0u) << over.err;
}

TEST(ScriptLines, BlanksCommentsAndCarriageReturnsAreSkipped) {
  const Result r = RunLines("\n   \n# a comment\n\t# another\r\n  poke\t2000  3E 05\r\nload 2000\r\n\tload 2001\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "\"3E\"\n\"05\"\n");
}

TEST(ScriptLines, InputFormsOfTheSameScript) {
  // Each script does the same: poke, then print the cell twice; its error
  // lines name their number as a reader would count them.
  struct Case {
    const char* name;
    std::string script;
    const char* out;
    const char* err;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"LF", "poke 2000 3E\nload 2000\nload 2000\n", "\"3E\"\n\"3E\"\n", ""},
      {"CRLF", "poke 2000 3E\r\nload 2000\r\nload 2000\r\n", "\"3E\"\n\"3E\"\n", ""},
      {"CR alone (old Mac)", "poke 2000 3E\rload 2000\rload 2000\r", "\"3E\"\n\"3E\"\n", ""},
      {"mixed, no end at the end", "poke 2000 3E\rload 2000\r\nload 2000", "\"3E\"\n\"3E\"\n", ""},
      {"a byte-order mark", bom + "poke 2000 3E\nload 2000\nload 2000\n", "\"3E\"\n\"3E\"\n", ""},
      {"a mark later is text", "load 2000\n" + bom + "load 2000\n", "\"00\"\n",
       "error: line 2: unknown command \"\xEF\xBB\xBFload\"\n"},
      {"CR lines are counted", "load 2000\r\rfly\r", "\"00\"\n", "error: line 3: unknown command \"fly\"\n"},
      {"CRLF lines are counted once", "load 2000\r\n\r\nfly\r\n", "\"00\"\n", "error: line 3: unknown command \"fly\"\n"},
      {"a long word is cut at 40 characters", std::string(100000, 'x') + "\n", "",
       "error: line 1: unknown command \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u2026\"\n"},
      {"40 characters are not cut", std::string(40, 'y') + "\n", "",
       "error: line 1: unknown command \"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\"\n"},
      {"characters, not bytes", "\xC3\xA9" + std::string(45, 'z') + "\n", "",
       "error: line 1: unknown command \"\xC3\xA9zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\u2026\"\n"},
      {"UTF-8 is echoed as it is", "\xE2\x86\x92go\n", "", "error: line 1: unknown command \"\xE2\x86\x92go\"\n"},
      {"control characters are escaped", "a\x01\"b\n", "", "error: line 1: unknown command \"a\\u0001\\\"b\"\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunLines(c.script);
    EXPECT_EQ(r.code, *c.err ? 2 : 0) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(ScriptLines, PokePastTheTopOfMemoryWraps) {
  const Result r = RunLines("poke FFFF 01 02 03\nload FFFF\nload 0000\nload 0001\npref 10000.dat\nentries\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // The three cells, no entry past FFFFh, and the markers.
  EXPECT_EQ(r.out, "\"01\"\n\"02\"\n\"03\"\nnull\n5\n");
}

TEST(ScriptLines, PokeHandsTextsToTheStoreAsTheyStand) {
  // A three-character text is refused by the store (error 04, the cell
  // keeps its value); a one-character text is widened; "Â" is one
  // character of the kit's text.
  const Result r = RunLines(
      "poke FFFF 1 22\n"
      "pref FFFF.dat\npref 0000.dat\n"
      "poke 2000 3E 333\n"
      "pref 2000.dat\npref 2001.dat\n"
      "poke 3000 \xc3\x82\n"
      "pref 3000.dat\n"
      "pref chkv03\npref nothing\nentries\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"01\"\n\"22\"\n"
            "\"3E\"\nnull\n"
            "\"0\xc3\x82\"\n"
            "1\nnull\n"
            "6\n");
}

TEST(ScriptLines, RestartKeepsOnlyTheStore) {
  const Result r = RunLines(
      "poke 2000 3E\nkey 5\nframe 3\nrestart\nload 2000\nstate\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"3E\"\n"), std::string::npos);
  // A fresh panel: 0000 and the byte at 0000h, no frame run yet.
  EXPECT_NE(r.out.find("\"MemDisp\":\"0000\",\"DatDisp\":\"00\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"digits\":\"      \""), std::string::npos) << r.out;
}

// A run of break lines stores the list once, when the run ends, and the
// stored list is whole: setting every address costs one write of the list,
// not one a breakpoint.
// `speed max` is the page's only, and the message says why; the speeds a
// script may take are said beside it.
TEST(ScriptLines, SpeedMaxIsRefusedWithTheReason) {
  struct Case {
    const char* line;
    const char* err;
  };
  const Case cases[] = {
      {"speed max\n", "speed max is the page's only: how far a frame gets depends on the machine, "
                       "so a script takes kit, real or a count from 1 to 1000000"},
      {"speed fast\n", "speed takes kit, real or a count from 1 to 1000000"},
      {"speed 0\n", "speed takes kit, real or a count from 1 to 1000000"},
  };
  for (const Case& c : cases) {
    const Result r = RunLines(std::string("state\n") + c.line);
    EXPECT_NE(r.code, 0) << c.line;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("error: line 2: ") + c.err) << c.line;
  }
  // The refused line changes nothing: real and counts are taken.
  EXPECT_EQ(RunLines("speed real\nspeed 500\nspeed kit\n").code, 0);
}

TEST(ScriptLines, ARunOfBreakpointsIsStoredOnce) {
  struct Counting : engine::MemoryPrefStore {
    void SetString(std::string_view key, std::string_view value) override {
      if (key == "breakpoints") ++writes;
      MemoryPrefStore::SetString(key, value);
    }
    int writes = 0;
  } store;
  std::string script;
  for (int a = 0; a < 0x10000; ++a) {
    char line[16];
    std::snprintf(line, sizeof line, "break %04X\n", a);
    script += line;
  }
  script += "unbreak 0001\npref breakpoints\nbreak 0001\nunbreak 0000\n";
  std::istringstream in(script);
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunScript(in, out, err, store), 0) << err.str();
  EXPECT_EQ(store.writes, 2);
  const std::string listed = out.str();
  ASSERT_EQ(listed.size(), 5 * 0xFFFFu - 1 + 3);  // 65535 addresses, quotes, newline
  EXPECT_EQ(listed.substr(0, 17), "\"0000 0002 0003 0");
  EXPECT_EQ(listed.substr(listed.size() - 7), " FFFF\"\n");
  EXPECT_EQ(store.GetString("breakpoints").substr(0, 10), "0001 0002 ");
}

// The binary itself.
class KitCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit85-cmd-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove_all(fs::temp_directory_path() / ("kit85-io-" + std::to_string(::getpid())));
  }

  // Runs kit85 with args and the script on standard input.
  // With binary false, args is the whole command.
  Result Kit(const std::string& args, const std::string& script, bool binary = true) {
    const fs::path io = fs::temp_directory_path() / ("kit85-io-" + std::to_string(::getpid()));
    fs::create_directories(io);
    const std::string in = (io / "in.kit").string();
    const std::string out = (io / "out.txt").string();
    const std::string err = (io / "err.txt").string();
    std::ofstream(in, std::ios::binary) << script;
    const std::string cmd = (binary ? std::string(KIT85_BINARY) + " " : std::string()) + args + " < " + in + " > " +
                            out + " 2> " + err;
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST_F(KitCommand, StoreKeepsMemoryAcrossInvocations) {
  const std::string store = (dir / "kit.db").string();
  Result first = Kit("script --store " + store, "key 2\nkey 0\nkey 5\nkey 0\nnext\nkey A\nkey 7\nnext\n");
  ASSERT_EQ(first.code, 0) << first.err;
  Result second = Kit("script --store " + store, "load 2050\npref 2051.dat\nentries\n");
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "\"A7\"\n\"00\"\n5\n");
}

TEST_F(KitCommand, WithoutStoreMemoryStartsEmpty) {
  Result r = Kit("script", "entries\n");
  EXPECT_EQ(r.code, 0);
  // The panel read cell 0000h at start; the start-up marker and the sound
  // setting are set.
  EXPECT_EQ(r.out, "3\n");
}

TEST_F(KitCommand, AStoreThatIsNotOursIsRefusedAndLeftAlone) {
  const std::string file = (dir / "notes.txt").string();
  std::ofstream(file, std::ios::binary) << "my notes\n";
  Result r = Kit("script --store " + file, "poke 2000 3E\n");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
  EXPECT_EQ(Slurp(file), "my notes\n");
}

// Help and version on standard output; a usage error exits 2 with the
// problem and the usage of the command it was found in on standard error.
TEST_F(KitCommand, CommandLine) {
  struct Case {
    const char* args;
    int code;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  const Case cases[] = {
      {"--help", 0, "usage: kit85 [OPTIONS] [COMMAND]", ""},
      {"-h", 0, "serve", ""},
      {"--version", 0, "kit85 " KIT85_VERSION "\n", ""},
      {"script --help", 0, "usage: kit85 script [OPTIONS] [FILE]", ""},
      {"serve -h", 0, "usage: kit85 serve [OPTIONS]", ""},
      {"", 2, "", "usage: kit85 [OPTIONS] [COMMAND]"},
      {"fly", 2, "", "kit85: unknown command fly\n"},
      {"--bogus script", 2, "", "kit85: unknown option --bogus\n"},
      {"script --bogus", 2, "", "kit85 script: unknown option --bogus\nRun the kit"},
      {"script --store", 2, "", "usage: kit85 script"},
      {"script --store ''", 2, "", "usage: kit85 script"},
      {"script a.kit b.kit", 2, "", "kit85 script: unexpected argument b.kit\n"},
      {"script --help --bogus", 0, "usage: kit85 script", ""},
  };
  for (const Case& c : cases) {
    const Result r = Kit(c.args, "");
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    if (c.code == 0) {
      EXPECT_EQ(r.err, "") << c.args;
    } else {
      EXPECT_EQ(r.out, "") << c.args;
    }
  }
}

TEST_F(KitCommand, AFolderAsTheScriptIsAnError) {
  Result r = Kit("script " + dir.string(), "");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(dir.string() + " is a folder"), std::string::npos) << r.err;
  // Nothing was made of the store it named.
  r = Kit("script --store " + (dir / "kit.db").string() + " " + dir.string(), "");
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(fs::exists(dir / "kit.db"));
}

// Each store problem is named for what it is.
TEST_F(KitCommand, StoreErrorsNameTheirCause) {
  const fs::path good = dir / "good.db";
  ASSERT_EQ(Kit("script --store " + good.string(), "poke 2000 3E\n").code, 0);
  const fs::path damaged = dir / "damaged.db";
  fs::copy_file(good, damaged);
  {
    // The header stays a kit store's; the pages after it are garbage.
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    f << std::string(4096, '\xAA');
  }
  const fs::path notes = dir / "notes.txt";
  std::ofstream(notes) << "my notes\n";
  struct Case {
    fs::path store;
    const char* says;
  };
  const std::string missing = ": the folder " + (dir / "missing").string() + " does not exist";
  const Case cases[] = {
      {damaged, ": the store is damaged: "},
      {notes, ": is not a Kit85 store"},
      {dir, ": is a folder, not a store"},
      {dir / "missing" / "kit.db", missing.c_str()},
  };
  for (const Case& c : cases) {
    const Result r = Kit("script --store " + c.store.string(), "entries\n");
    EXPECT_EQ(r.code, 1) << c.says;
    EXPECT_EQ(r.err.rfind("kit85: " + c.store.string() + c.says, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << c.says;
  }
}

// A folder the kit may not write in. Root writes anywhere, so as root the
// kit runs as nobody (setpriv) to meet a read-only folder at all.
TEST_F(KitCommand, AReadOnlyFolderIsNamedAsSuch) {
  std::string as;
  if (::getuid() == 0) {
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const fs::path store = dir / "kit.db";
  ASSERT_EQ(Kit("script --store " + store.string(), "poke 2000 3E\n").code, 0);
  fs::permissions(store, fs::perms::all);
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir, readOnly);
  for (const fs::path& p : {store, dir / "new.db"}) {
    const Result r = Kit(as + KIT85_BINARY + std::string(" script --store ") + p.string(), "entries\n", false);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(p.string() + ": cannot write in the folder " + dir.string() + " (Permission denied)"),
              std::string::npos)
        << r.err;
  }
  fs::permissions(dir, fs::perms::owner_all);
}

// A kit85 process whose standard input the test feeds as it goes.
class Session {
 public:
  explicit Session(const std::string& store) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(KIT85_BINARY, KIT85_BINARY, "script", "--store", store.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Session() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      Finish();
    }
  }
  void Send(const std::string& lines) { ASSERT_EQ(::write(to_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size())); }
  // The next line it prints, waiting at most 10 s.
  std::string Line() {
    std::string line;
    char c;
    pollfd ready{from_, POLLIN, 0};
    while (::poll(&ready, 1, 10000) == 1 && ::read(from_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Ends its input and waits for it: the exit code.
  int Finish() {
    if (to_ >= 0) ::close(to_);
    to_ = -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    if (from_ >= 0) ::close(from_);
    from_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid = -1;

 private:
  int to_ = -1, from_ = -1;
};

// The cell as the file holds it, read by SQLite beside the kit.
std::string CommittedCell(const std::string& store, const char* key) {
  sqlite3* db = nullptr;
  std::string value = "(none)";
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT text FROM entries WHERE key = CAST(?1 AS BLOB)", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

TEST_F(KitCommand, OneKitProcessHoldsAStoreAndCommitsBeforeItWaits) {
  const std::string store = (dir / "kit.db").string();
  Session first(store);
  ASSERT_GT(first.pid, 0);
  first.Send("poke 2000 3E\npref 2000.dat\n");
  ASSERT_EQ(first.Line(), "\"3E\"");

  // The first kit now waits for input, its poke already on disk (no frame
  // has run to commit it).
  std::string committed;
  for (int i = 0; i < 500 && (committed = CommittedCell(store, "2000.dat")) != "3E"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(committed, "3E");

  // A second kit on the same store is refused at once, naming the holder.
  const auto start = std::chrono::steady_clock::now();
  Result second = Kit("script --store " + store, "load 2000\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(second.code, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "kit85: " + store + ": the store is in use by another kit85 process (PID " +
                            std::to_string(first.pid) + "); one kit at a time can hold a store\n");

  // Once the first kit ends, the store is free.
  first.Send("poke 2001 05\n");
  EXPECT_EQ(first.Finish(), 0);
  second = Kit("script --store " + store, "load 2000\nload 2001\n");
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "\"3E\"\n\"05\"\n");
}

// A kit that is killed leaves no lock behind.
TEST_F(KitCommand, AKilledKitFreesItsStore) {
  const std::string store = (dir / "kit.db").string();
  {
    Session first(store);
    first.Send("pref 2000.dat\n");
    ASSERT_EQ(first.Line(), "null");
  }  // killed
  const Result r = Kit("script --store " + store, "entries\n");
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(KitCommand, ReadsAScriptFile) {
  const std::string file = (dir / "prog.kit").string();
  std::ofstream(file, std::ios::binary) << "poke 2000 3E\nload 2000\n";
  Result r = Kit("script " + file, "load 2000\nload 2000\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "\"3E\"\n");
  EXPECT_NE(Kit("script " + (dir / "missing.kit").string(), "").code, 0);
}

}  // namespace

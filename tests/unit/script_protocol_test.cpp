// The script protocol's lines, its errors, and the command line of
// `kit85 script`.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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
  };
  for (const Case& c : cases) {
    const Result r = RunLines(c.script);
    EXPECT_EQ(r.code, 2) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << c.script << " gave " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(ScriptLines, BlanksCommentsAndCarriageReturnsAreSkipped) {
  const Result r = RunLines("\n   \n# a comment\n\t# another\r\n  poke\t2000  3E 05\r\nload 2000\r\n\tload 2001\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "\"3E\"\n\"05\"\n");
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

// The binary itself.
class KitCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit85-cmd-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs kit85 with args and the script on standard input.
  Result Kit(const std::string& args, const std::string& script) {
    const std::string in = (dir / "in.kit").string();
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    std::ofstream(in, std::ios::binary) << script;
    const std::string cmd = std::string(KIT85_BINARY) + " " + args + " < " + in + " > " + out + " 2> " + err;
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

TEST_F(KitCommand, ReadsAScriptFile) {
  const std::string file = (dir / "prog.kit").string();
  std::ofstream(file, std::ios::binary) << "poke 2000 3E\nload 2000\n";
  Result r = Kit("script " + file, "load 2000\nload 2000\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "\"3E\"\n");
  EXPECT_NE(Kit("script " + (dir / "missing.kit").string(), "").code, 0);
}

}  // namespace

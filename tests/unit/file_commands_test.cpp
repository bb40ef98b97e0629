// The commands that read and write files, on the files users hand them:
// folders, pipes, devices, files too large, the store's own files, a full
// disk. Each is answered by what it is, at once, and loses nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "asm/limits.h"

namespace fs = std::filesystem;

namespace {

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit85-files-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    Write("nop.asm", "\tORG 2000H\n\tNOP\n");
    // Larger than every cap, without a byte on disk: refused by its size.
    Write("huge", "");
    fs::resize_file(Path("huge"), std::uintmax_t{1} << 30);
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Result {
    int code;
    std::string out, err;
  };
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // kit85 ARGS in the test's folder, the script on standard input; before
  // it, `limit` (shell commands such as a ulimit). A command that hangs is
  // ended after 60 s and counts as failed.
  Result Kit(const std::string& args, const std::string& script = "", const std::string& limit = "",
             const std::string& input = "in.kit") const {
    Write("in.kit", script);
    const std::string cmd = "cd " + dir.string() + " && (" + limit + " timeout 60 " + KIT85_BINARY + " " + args +
                            " < " + input + " > out.txt 2> err.txt)";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(Path("out.txt")), Slurp(Path("err.txt"))};
  }
  fs::path dir;
};

// Each reader in a script answers an odd file with one error line and the
// script goes on; nothing is read of a file too large.
TEST_F(FileCommands, ScriptReadersAnswerOddFilesAndGoOn) {
  const Result r = Kit("script",
                       "asm folder\nasm fifo\nasm /dev/zero\nasm huge\nasm missing.asm\nasm /proc/self/mem\n"
                       "hexload folder\nhexload fifo\nhexload /dev/zero\nhexload huge\nhexload /proc/self/mem\n"
                       "asm nop.asm\nload 2000\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "error: folder: is a folder\n"
            "error: fifo: is a pipe (FIFO), not a file\n"
            "error: /dev/zero: is a device, not a file\n"
            "error: huge: is 1073741824 bytes, more than the 8 MiB that a source may hold\n"
            "error: missing.asm: cannot read: No such file or directory\n"
            "error: /proc/self/mem: cannot read: Input/output error\n"
            "error: folder: is a folder\n"
            "error: fifo: is a pipe (FIFO), not a file\n"
            "error: /dev/zero: is a device, not a file\n"
            "error: huge: is 1073741824 bytes, more than the 16 MiB that a HEX file may hold\n"
            "error: /proc/self/mem: cannot read: Input/output error\n"
            "ok 1\n"
            "\"00\"\n");
  EXPECT_EQ(r.err, "");
}

// A bench file is read as the other files are: a folder, a pipe or a
// device is a bad line that says what it is, at once.
TEST_F(FileCommands, BenchFilesAreRegularFiles) {
  struct Case {
    const char* path;
    const char* err;
  };
  const Case cases[] = {
      {"folder", "error: line 1: folder: is a folder\n"},
      {"fifo", "error: line 1: fifo: is a pipe (FIFO), not a file\n"},
      {"/dev/zero", "error: line 1: /dev/zero: is a device, not a file\n"},
      {"huge", "error: line 1: huge: is 1073741824 bytes, more than the 1 MiB that a bench file may hold\n"},
  };
  for (const Case& c : cases) {
    const Result r = Kit("script", std::string("bench ") + c.path + "\n");
    EXPECT_EQ(r.code, 2) << c.path;
    EXPECT_EQ(r.err, c.err) << c.path;
  }
}

// The commands of the command line: exit 1 with the reason, never a hang,
// a crash or a read of the whole file.
TEST_F(FileCommands, CommandsRefuseOddFilesByWhatTheyAre) {
  struct Case {
    const char* args;
    const char* err;
  };
  const Case cases[] = {
      {"asm folder", "kit85: folder: is a folder\n"},
      {"asm fifo", "kit85: fifo: is a pipe (FIFO), not a file\n"},
      {"asm /dev/zero", "kit85: /dev/zero: is a device, not a file\n"},
      {"asm huge", "kit85: huge: is 1073741824 bytes, more than the 8 MiB that a source may hold\n"},
      // A read that fails half way (this file's reads fail with EIO).
      {"asm /proc/self/mem", "kit85: cannot read /proc/self/mem: Input/output error\n"},
      {"disasm /proc/self/mem", "kit85: cannot read /proc/self/mem: Input/output error\n"},
      {"cpm /proc/self/mem", "kit85 cpm: cannot read /proc/self/mem: Input/output error\n"},
      {"disasm folder", "kit85: folder: is a folder\n"},
      {"disasm fifo", "kit85: fifo: is a pipe (FIFO), not a file\n"},
      {"disasm /dev/zero", "kit85: /dev/zero: is a device, not a file\n"},
      {"disasm huge", "huge: error: 1073741824 bytes from 0000h run past FFFFh\n"},
      {"cpm folder", "kit85 cpm: folder: is a folder\n"},
      {"cpm fifo", "kit85 cpm: fifo: is a pipe (FIFO), not a file\n"},
      {"cpm /dev/zero", "kit85 cpm: /dev/zero: is a device, not a file\n"},
      {"cpm huge",
       "kit85 cpm: huge: is 1073741824 bytes, more than the 61182 bytes that a program from 0100h below the BDOS "
       "at F000h may hold\n"},
      {"script folder", "kit85: folder is a folder, not a script\n"},
      {"script fifo", "kit85: fifo is a pipe (FIFO), not a file (a script from a program comes on standard input)\n"},
      {"script /dev/zero",
       "kit85: /dev/zero is a device, not a file (a script from a program comes on standard input)\n"},
  };
  for (const Case& c : cases) {
    const Result r = Kit(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  // Endless input on standard input: one overlong line, refused unread.
  const Result zero = Kit("script", "", "", "/dev/zero");
  EXPECT_EQ(zero.code, 2);
  EXPECT_EQ(zero.err, "error: line 1: longer than 1048576 characters\n");
}

// hexsave never writes over the store, its journal files or its lock, by
// whatever name it reaches them; the store stays whole.
TEST_F(FileCommands, HexsaveLeavesTheStoresFilesAlone) {
  ASSERT_EQ(Kit("script --store kit.db", "poke 2000 3E\n").code, 0);
  fs::create_symlink("kit.db", dir / "link.db");
  fs::create_hard_link(dir / "kit.db", dir / "hard.db");
  const Result r = Kit("script --store kit.db",
                       "hexsave kit.db 0000 00FF\nhexsave kit.db-wal 0000 00FF\nhexsave kit.db-shm 0000 00FF\n"
                       "hexsave kit.db.lock 0000 00FF\nhexsave link.db 0000 00FF\nhexsave hard.db 0000 00FF\n"
                       "hexsave ./folder/../kit.db-journal 0000 00FF\nhexsave copy.hex 2000 2000\n");
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string refused = ": is a file of the kit's store; hexsave writes nothing over it\n";
  EXPECT_EQ(r.out, "error: kit.db" + refused + "error: kit.db-wal" + refused + "error: kit.db-shm" + refused +
                       "error: kit.db.lock" + refused + "error: link.db" + refused + "error: hard.db" + refused +
                       "error: ./folder/../kit.db-journal" + refused + "ok 1\n");
  EXPECT_FALSE(fs::exists(dir / "kit.db-journal"));
  EXPECT_EQ(Slurp(Path("copy.hex")), ":012000003EA1\n:00000001FF\n");
  const Result again = Kit("script --store kit.db", "load 2000\n");
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "\"3E\"\n");
  // Nor over the script it is running.
  Write("save.kit", "hexsave save.kit 0000 000F\nload 2000\n");
  const Result self = Kit("script save.kit");
  EXPECT_EQ(self.out, "error: save.kit: is the script being run; hexsave writes nothing over it\n\"00\"\n");
  EXPECT_EQ(Slurp(Path("save.kit")), "hexsave save.kit 0000 000F\nload 2000\n");
}

// A write that fails half way (here the file size limit, as a full disk
// would) leaves the old file as it was and nothing beside it.
TEST_F(FileCommands, AFailedWriteLeavesTheOldFile) {
  Write("old.hex", ":012000003EA1\n:00000001FF\n");
  const std::string limit = "trap '' XFSZ; ulimit -f 8;";
  const Result save = Kit("script", "hexsave old.hex 0000 FFFF\n", limit);
  EXPECT_EQ(save.code, 0) << save.err;
  EXPECT_EQ(save.out, "error: old.hex: cannot write: File too large\n");
  Write("big.asm", "\tORG 0\n\tNOP\n\tORG 0FFFFH\n\tNOP\n");
  Write("old.lst", "the old listing\n");
  const Result assemble = Kit("asm big.asm --format list -o old.lst", "", limit);
  EXPECT_EQ(assemble.code, 0);
  const Result bin = Kit("asm big.asm --format bin -o old.lst", "", limit);
  EXPECT_EQ(bin.code, 1);
  EXPECT_EQ(bin.err, "kit85: cannot write old.lst: File too large\n");
  EXPECT_EQ(Slurp(Path("old.hex")), ":012000003EA1\n:00000001FF\n");
  EXPECT_NE(Slurp(Path("old.lst")), "the old listing\n");  // the listing fitted and replaced it
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string()[0] == '.' ? 100 : 1;
  EXPECT_LT(files, 100u) << "a temporary file was left behind";
}

// kit85 asm -o never replaces its own source, by any name.
TEST_F(FileCommands, AsmOutputIsNeverTheSource) {
  fs::create_symlink("nop.asm", dir / "alias.asm");
  for (const char* out : {"nop.asm", "alias.asm", "./folder/../nop.asm"}) {
    const Result r = Kit(std::string("asm nop.asm -o ") + out);
    EXPECT_EQ(r.code, 1) << out;
    EXPECT_EQ(r.err, std::string("kit85: -o ") + out + " is the source file nop.asm; the output goes to another file\n");
  }
  EXPECT_EQ(Slurp(Path("nop.asm")), "\tORG 2000H\n\tNOP\n");
  EXPECT_TRUE(fs::is_symlink(dir / "alias.asm"));
  const Result ok = Kit("asm nop.asm -o nop.hex");
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(Slurp(Path("nop.hex")), ":0120000000DF\n:00000001FF\n");
}

// A store that cannot take a load's writes: the error before any "ok",
// exit 1, and the store as it was before the command.
TEST_F(FileCommands, AFullStoreSaysSoBeforeOk) {
  ASSERT_EQ(Kit("script --store kit.db", "poke 2000 3E\n").code, 0);
  std::string hex;
  for (int a = 0; a < 0x10000; a += 16) {
    char line[64];
    unsigned sum = 16 + (a >> 8) + (a & 0xFF);
    std::snprintf(line, sizeof line, ":10%04X00", a);
    hex += line;
    for (int i = 0; i < 16; ++i) {
      hex += "C9";
      sum += 0xC9;
    }
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    hex += line;
  }
  Write("all.hex", hex + ":00000001FF\n");
  const Result r = Kit("script --store kit.db", "poke 2001 05\nhexload all.hex\nload 2000\n",
                       "trap '' XFSZ; ulimit -f 256;");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: the store is full: nothing of this command was saved\n");
  const Result after = Kit("script --store kit.db", "load 2000\nload 2001\nload 3000\n");
  EXPECT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(after.out, "\"3E\"\n\"05\"\n\"00\"\n");
}

// Intel HEX as editors and tools leave it: a byte-order mark is no fault,
// a file cut short is refused, a control byte is shown escaped, and the
// count is of cells, each once.
TEST_F(FileCommands, HexloadMessagesAndCounts) {
  Write("bom.hex", "\xEF\xBB\xBF:012000003EA1\n:00000001FF\n");
  Write("cut.hex", ":012000003EA1\n:0120010005D9\n");
  const char nul[] = ":0120\0" "00003EA1\n:00000001FF\n";
  Write("nul.hex", std::string(nul, sizeof nul - 1));
  Write("cr.hex", ":0120\r00003EA1\n:00000001FF\n");
  // The same two cells three times over.
  Write("twice.hex", ":022000003E059B\n:022000003E059B\n:022000003E059B\n:00000001FF\n");
  const Result r = Kit("script", "hexload bom.hex\nhexload cut.hex\nhexload nul.hex\nhexload cr.hex\n"
                                 "hexload twice.hex\nload 2001\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "ok 1\n"
            "error: cut.hex:2: no end-of-file record (:00000001FF): the file may be cut short; nothing loaded\n"
            "error: nul.hex:1: '\\x00' at column 6 is not a hexadecimal digit\n"
            "error: cr.hex:1: '\\r' at column 6 is not a hexadecimal digit\n"
            "ok 2\n"
            "\"05\"\n");
}

// The assembler's error list stops at its cap and counts the rest.
TEST_F(FileCommands, AsmListsTheFirstErrorsAndCountsTheRest) {
  std::string source;
  for (std::size_t i = 0; i < asm85::kMaxErrors + 25; ++i) source += "\tMVX A\n";
  Write("bad.asm", source);
  const Result r = Kit("asm bad.asm");
  EXPECT_EQ(r.code, 1);
  std::size_t lines = 0;
  for (char c : r.err) lines += c == '\n';
  EXPECT_EQ(lines, asm85::kMaxErrors + 1) << r.err;
  EXPECT_NE(r.err.find("bad.asm:1:2: error: unknown mnemonic MVX"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nbad.asm: 25 more errors not shown\n"), std::string::npos) << r.err;
}

}  // namespace

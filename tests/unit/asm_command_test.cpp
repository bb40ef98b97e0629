// kit85 asm and kit85 disasm as a user runs them: files in, output and
// errors out, exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class AsmCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kit85-asm-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Result {
    int code;
    std::string out, err;
  };
  std::string Path(const std::string& name) { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Result Kit(const std::string& args) {
    const std::string cmd = "cd " + dir.string() + " && " + KIT85_BINARY + " " + args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(Path("out.txt")), Slurp(Path("err.txt"))};
  }
  fs::path dir;
};

const char kProgram[] =
    "\tORG\t2000H\n"
    "START:\tMVI\tA,05H\n"
    "\tJMP\tSTART\n"
    "\tEND\tSTART\n";

TEST_F(AsmCommand, WritesHexListKeysAndBinary) {
  Write("p.asm", kProgram);
  const Result hex = Kit("asm p.asm");
  EXPECT_EQ(hex.code, 0) << hex.err;
  EXPECT_EQ(hex.out, ":052000003E05C30020B5\n:0400000500002000D7\n:00000001FF\n");
  EXPECT_EQ(hex.err, "");
  const Result keys = Kit("asm p.asm --format keys");
  EXPECT_EQ(keys.out, "2000 3E\n2001 05\n2002 C3\n2003 00\n2004 20\n");
  const Result list = Kit("asm p.asm --format list");
  EXPECT_NE(list.out.find("2000  3E 05            2  START:  MVI     A,05H\n"), std::string::npos) << list.out;
  const Result out = Kit("asm p.asm --format bin -o p.bin");
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(Slurp(Path("p.bin")), std::string("\x3E\x05\xC3\x00\x20", 5));
}

TEST_F(AsmCommand, EveryErrorOnStandardErrorAndExitOne) {
  Write("bad.asm", "\tMVX\n\tMVI A,300\n\tJMP NOWHERE\n");
  const Result r = Kit("asm bad.asm -o never.hex");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "bad.asm:1:2: error: unknown mnemonic MVX: expected an instruction or a directive (ORG, EQU, SET, DB, "
            "DW, DS, END)\n"
            "bad.asm:2:8: error: value 300 (12CH) does not fit in a byte: expected -128 to 255\n"
            "bad.asm:3:6: error: undefined symbol NOWHERE\n");
  EXPECT_FALSE(fs::exists(Path("never.hex")));
  EXPECT_EQ(Kit("asm missing.asm").code, 1);
  EXPECT_EQ(Kit("asm p.asm --format exe").code, 2);
  EXPECT_EQ(Kit("asm").code, 2);
  Write("u.asm", "\tDSUB\n");
  EXPECT_EQ(Kit("asm u.asm").code, 1);
  EXPECT_EQ(Kit("asm u.asm --model 8085").out, ":0100000008F7\n:00000001FF\n");
}

// A warning goes to standard error beside the output, which is written as
// the source says; the exit status stays 0. With errors too, it comes
// before them.
TEST_F(AsmCommand, WarningsOnStandardErrorDoNotStopTheAssembly) {
  Write("w.asm", "\tORG 2000H\n\tLDA 2050\n\tHLT\n");
  const Result r = Kit("asm w.asm");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, ":042000003A02087622\n:00000001FF\n") << r.out;
  EXPECT_EQ(r.err, "w.asm:2:6: warning: 2050 is decimal, the address 0802h; a hexadecimal address ends in H: 2050H\n");
  Write("we.asm", "\tORG 2000\n\tMVI A 05H\n");
  const Result both = Kit("asm we.asm");
  EXPECT_EQ(both.code, 1);
  EXPECT_EQ(both.err,
            "we.asm:1:6: warning: 2000 is decimal, the address 07D0h; a hexadecimal address ends in H: 2000H\n"
            "we.asm:2:8: error: a comma is missing after A: write MVI A,05H\n");
}

TEST_F(AsmCommand, DisassemblesHexAndRawBytesBackToTheSameBytes) {
  Write("p.asm", "\tORG\t2000H\nSTART:\tMVI\tA,05H\n\tJMP\tSTART\n\tORG\t3000H\n\tDB\t10H,0CBH\n");
  ASSERT_EQ(Kit("asm p.asm -o p.hex").code, 0);
  const Result listing = Kit("disasm p.hex");
  EXPECT_EQ(listing.out,
            "2000  3E 05     MVI A,05H\n"
            "2002  C3 00 20  JMP 2000H\n"
            "3000  10        DB 10H\n"
            "3001  CB        DB 0CBH\n");
  const Result source = Kit("disasm p.hex --source");
  Write("back.asm", source.out);
  const Result again = Kit("asm back.asm");
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, ":052000003E05C30020B5\n:02300000" "10CBF3\n:00000001FF\n");

  Write("raw.bin", std::string("\x00\x76\xD3\x18", 4));
  EXPECT_EQ(Kit("disasm raw.bin --org 1000 --from 1001 --to 1002").out, "1001  76        HLT\n1002  D3        DB 0D3H\n");
  EXPECT_EQ(Kit("disasm raw.bin --org 0xFFFE").code, 1);
  EXPECT_EQ(Kit("disasm raw.bin --org 12345").code, 2);
  // A binary that starts with 3Ah (LDA, the character ':') is still bytes.
  Write("lda.bin", std::string("\x3A\x50\x20\x76", 4));
  EXPECT_EQ(Kit("disasm lda.bin --org 2000").out, "2000  3A 50 20  LDA 2050H\n2003  76        HLT\n");
  Write("bad.hex", ":0100000000FE\n");
  const Result bad = Kit("disasm bad.hex");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "bad.hex:1: error: bad checksum FEh, expected FFh\n");
}

// The published diagnostic, assembled here, passes on the exact 8085.
TEST_F(AsmCommand, AssembledDiagnosticRunsOnTheExactModel) {
  ASSERT_EQ(Kit(std::string("asm ") + KIT85_FIXTURES "/tst8080/TST8080.ASM --format bin -o t.com").code, 0);
  const Result run = Kit("cpm t.com");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find(" CPU IS OPERATIONAL"), std::string::npos) << run.out;
}

}  // namespace

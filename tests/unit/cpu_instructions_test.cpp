// Instructions, each case a small program stepped from a known state. The
// states are written as words: A=05 (a register's text, exactly), F=01010
// (flags S Z AC P CY), PC=2003, M2050=3C (a memory cell), DS=ACBD,1234
// (the data stack, bottom first; "DS=" is empty), RS=2003 (return
// addresses; "DS=full" and "RS=full" are stacks of kStackLimit entries
// 1234 and 2100), port18=3F, mask=00001011, dFlag=2, pause=0A, err=06.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

struct Case {
  const char* name;
  const char* setup;
  std::vector<const char*> program;
  int steps;
  const char* expect;
  const char* console = "";  // the console lines the steps append
  int32_t at = 0x2000;       // where the program stands
};

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

ShortText* Register(Exicuter& cpu, const std::string& name) {
  ShortText* regs[] = {&cpu.A, &cpu.B, &cpu.C, &cpu.D, &cpu.E, &cpu.H, &cpu.L};
  const std::string names = "ABCDEHL";
  if (name.size() != 1 || names.find(name[0]) == std::string::npos) return nullptr;
  return regs[names.find(name[0])];
}

std::vector<std::string> Stack(const std::vector<int32_t>& s) {
  std::vector<std::string> out;
  for (int32_t v : s) out.push_back(Hexconverter::Tohexadecimal4D(v));
  return out;
}

const std::vector<std::string> kFullDataStack(Exicuter::kStackLimit, "1234");
const std::vector<int32_t> kFullReturnStack(Exicuter::kStackLimit, 0x2100);

void Apply(Kit& kit, const std::string& words) {
  Exicuter& cpu = kit.cpu();
  for (const std::string& w : Split(words, ' ')) {
    const std::string key = w.substr(0, w.find('='));
    const std::string value = w.substr(w.find('=') + 1);
    if (ShortText* r = Register(cpu, key)) {
      *r = value;
    } else if (key == "F") {
      kit.SetFlags(value);
    } else if (key[0] == 'M') {
      kit.dat().save(key.substr(1), value);
    } else if (key == "DS") {
      cpu.MPstack = value == "full" ? kFullDataStack : Split(value, ',');
    } else if (key == "RS" && value == "full") {
      cpu.tem_pnt = kFullReturnStack;
    } else if (key == "RS") {
      cpu.tem_pnt.clear();
      for (const std::string& v : Split(value, ',')) cpu.tem_pnt.push_back(Hexconverter::Tointeger(v));
    } else {
      FAIL() << "setup word " << w;
    }
  }
}

void Check(Kit& kit, const std::string& words, const std::string& name) {
  Exicuter& cpu = kit.cpu();
  bool errorExpected = false;
  for (const std::string& w : Split(words, ' ')) {
    const std::string key = w.substr(0, w.find('='));
    const std::string value = w.substr(w.find('=') + 1);
    if (ShortText* r = Register(cpu, key)) {
      EXPECT_EQ(*r, value) << name << ": register " << key;
    } else if (key == "F") {
      EXPECT_EQ(kit.Flags(), value) << name << ": flags S Z AC P CY";
    } else if (key == "PC") {
      EXPECT_EQ(Hexconverter::Tohexadecimal(cpu.pointer), value) << name << ": pointer";
    } else if (key == "DS" && value == "full") {
      EXPECT_TRUE(cpu.MPstack == kFullDataStack) << name << ": data stack of " << cpu.MPstack.size();
    } else if (key == "RS" && value == "full") {
      EXPECT_TRUE(cpu.tem_pnt == kFullReturnStack) << name << ": return stack of " << cpu.tem_pnt.size();
    } else if (key == "DS") {
      EXPECT_EQ(cpu.MPstack, Split(value, ',')) << name << ": data stack";
    } else if (key == "RS") {
      EXPECT_EQ(Stack(cpu.tem_pnt), Split(value, ',')) << name << ": return stack";
    } else if (key.rfind("port", 0) == 0) {
      const auto& port = cpu.port_address[Hexconverter::Tointeger(key.substr(4))];
      EXPECT_EQ(port.value_or("absent"), value) << name << ": " << key;
    } else if (key == "mask") {
      EXPECT_EQ(cpu.maskstatus, value) << name;
    } else if (key == "dFlag") {
      EXPECT_EQ(std::to_string(cpu.dFlag), value) << name;
    } else if (key == "pause") {
      EXPECT_TRUE(cpu.wat) << name;
      EXPECT_EQ(cpu.intdelay, static_cast<float>(Hexconverter::Tointeger(value)) / 10.0f) << name;
    } else if (key == "halt") {
      EXPECT_TRUE(cpu.compileSucess) << name;
    } else if (key == "err") {
      errorExpected = true;
      EXPECT_TRUE(cpu.errorend) << name;
      EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, "Err-" + value) << name;
    } else if (key[0] == 'M') {
      EXPECT_EQ(kit.store.GetString(key.substr(1) + ".dat", "absent"), value) << name << ": cell " << key;
    } else {
      ADD_FAILURE() << name << ": expectation word " << w;
    }
  }
  if (!errorExpected) {
    EXPECT_FALSE(cpu.errorend) << name << ": " << kit.console();
  }
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Kit kit;
    Apply(kit, c.setup);
    int32_t a = c.at;
    for (const char* byte : c.program) kit.dat().save(Hexconverter::Tohexadecimal4D(a++), byte);
    kit.cpu().pointer = c.at;
    for (int i = 0; i < c.steps; ++i) kit.cpu().snglnext();
    Check(kit, c.expect, c.name);
    EXPECT_EQ(kit.console(), c.console) << c.name;
  }
}

TEST(CpuInstructions, DataTransfer) {
  RunCases({
      {"MOV keeps the one-digit text of an addition; memory widens it", "A=04 H=20 L=50",
       {"C6", "01", "47", "77"}, 3, "A=5 B=5 M2050=05 PC=2004"},
      {"MOV L,M; M then names another cell", "H=20 L=50 M2050=3C", {"6E", "7E"}, 2, "L=3C A=00"},
      {"one-digit H and L are widened for M", "H=2 L=5 M0205=77", {"7E"}, 1, "A=77 H=2 L=5"},
      {"MOV r,r changes nothing but the pointer", "B=5 F=10101", {"40", "7F"}, 2, "B=5 A=00 F=10101 PC=2002"},
      {"MVI reads two characters; MVI M", "H=20 L=60", {"06", "05", "36", "9A"}, 2, "B=05 M2060=9A PC=2004"},
      {"LXI B, D and H: high byte second", "", {"01", "34", "12", "11", "78", "56", "21", "BC", "9A"}, 3,
       "B=12 C=34 D=56 E=78 H=9A L=BC PC=2009"},
      {"LDA reads the cell of its operand, low byte first", "M3000=AB", {"3A", "00", "30"}, 1, "A=AB PC=2003"},
      {"STA", "A=7", {"32", "10", "30"}, 1, "M3010=07"},
      {"LDAX and STAX through widened pairs", "A=5 B=3 C=0 D=30 E=01 M3001=C4",
       {"02", "1A"}, 2, "M0300=05 A=C4"},
      {"LHLD at FFFFh takes H from cell 0000", "MFFFF=11 M0000=22", {"2A", "FF", "FF"}, 1, "L=11 H=22"},
      {"SHLD at FFFFh writes H to cell 0000", "H=22 L=1", {"22", "FF", "FF"}, 1, "MFFFF=01 M0000=22"},
      {"XCHG swaps the texts as they are", "H=12 L=34 D=5 E=6", {"EB"}, 1, "H=5 L=6 D=12 E=34"},
      {"HLT stays on itself", "", {"76"}, 3, "PC=2000 halt=1"},
      {"LXI at FFFEh takes its high byte from cell 0000", "MFFFF=34 M0000=12", {"01"}, 1,
       "B=12 C=34 PC=10001", "", 0xFFFE},
      // Operands and M that are not two characters in written cells.
      {"LDA at FFFDh finds its operand in the top two cells", "MFFFE=00 MFFFF=30 M3000=AB", {"3A"}, 1,
       "A=AB PC=10000", "", 0xFFFD},
      {"STA whose operand cells were never written creates them and stores to 0000", "A=5", {"32"}, 1,
       "M2001=00 M2002=00 M0000=05 PC=2003"},
      {"MOV M with a lowercase H writes the entry of its own text", "A=12 H=2a L=00", {"77"}, 1,
       "M2a00=12 M2A00=absent"},
  });
}

TEST(CpuInstructions, ArithmeticAndLogic) {
  RunCases({
      {"ANA leaves one digit, Zero 1, AxCy 1", "A=0F B=F0 F=10001", {"A0"}, 1, "A=0 F=01110"},
      {"ANI", "A=3C", {"E6", "0F"}, 1, "A=C F=00110 PC=2002"},
      {"XRA A", "A=3C F=10101", {"AF"}, 1, "A=0 F=01010"},
      {"XRA leaves Sign 0 when bit 7 is set", "A=80 B=00", {"A8"}, 1, "A=80 F=00000"},
      {"ORA A drops the leading zero and clears Car", "A=05 F=00001", {"B7"}, 1, "A=5 F=00010"},
      {"ORI, XRI with one-digit A", "A=5", {"F6", "30", "EE", "0A"}, 2, "A=3F F=00010"},
      {"CMP leaves A as it is", "A=05 B=05", {"B8"}, 1, "A=05 F=01010"},
      {"CPI with a borrow", "A=05", {"FE", "06"}, 1, "A=05 F=10101"},
      {"ADD M", "A=12 H=20 L=50 M2050=34", {"86"}, 1, "A=46 F=00000"},
      {"ADD A adds A to itself", "A=81", {"87"}, 1, "A=02 F=00011"},
      {"ADC takes the carry in", "A=01 B=01 F=00001", {"88"}, 1, "A=3 F=00010"},
      {"ACI", "A=FF F=00001", {"CE", "FF"}, 1, "A=FF F=00101"},
      {"SUB", "A=46 C=34", {"91"}, 1, "A=12 F=00010"},
      {"SBB takes the carry in", "A=10 D=05 F=00001", {"9A"}, 1, "A=A F=00110"},
      {"SUI and SBI", "A=43", {"D6", "03", "DE", "05"}, 2, "A=3B F=00100"},
      {"INR FFh changes Car", "A=FF", {"3C"}, 1, "A=00 F=00101"},
      {"INR and DCR of one-digit registers", "B=5 C=0", {"04", "0D"}, 2, "B=6 C=FF F=10101"},
      {"INR M and DCR M", "H=20 L=50 M2050=0F M2051=00", {"34", "2C", "35"}, 3, "M2050=10 M2051=FF L=51"},
      {"INX H carries into H", "H=20 L=FF", {"23"}, 1, "H=21 L=00"},
      {"INX H on one-digit texts", "H=5 L=0", {"23"}, 1, "H=05 L=01"},
      {"DCX B borrows and widens", "B=1 C=0", {"0B"}, 1, "B=00 C=FF"},
      {"INX D at FFFFh, DCX D back", "D=FF E=FF F=11111", {"13", "1B"}, 2, "D=FF E=FF F=11111"},
      {"DAD H doubles H:L", "H=12 L=34", {"29"}, 1, "H=24 L=68 F=00000"},
      {"DAD B with a carry", "H=FF L=FF B=0 C=1", {"09"}, 1, "H=00 L=00 F=00001"},
      {"DAD D", "H=0 L=5 D=1 E=0", {"19"}, 1, "H=01 L=05"},
      {"BCD addition with DAA", "A=38", {"C6", "45", "27"}, 2, "A=83 F=00110"},
      {"DAA after a carry out of both digits", "A=99", {"C6", "99", "27"}, 2, "A=98 F=00111"},
      {"CMA changes no flag", "A=0F F=01010", {"2F"}, 1, "A=F0 F=01010"},
      {"CMA of a one-digit A", "A=5", {"2F"}, 1, "A=FA"},
      {"CMC twice gives Car back", "F=00001", {"3F", "3F"}, 2, "F=00001"},
      {"CMC", "F=11110", {"3F"}, 1, "F=11111"},
      {"rotations", "A=81", {"07", "0F", "0F", "17", "1F"}, 5, "A=C0 F=00001"},
      {"RAL through the carry", "A=55 F=00001", {"17"}, 1, "A=AB F=00000"},
      {"STC writes its console line", "", {"37"}, 1, "F=00001 PC=2004",
       "\n On address 2003: Carry Flag Set to : 1  ", 0x2003},
  });
}

TEST(CpuInstructions, BranchesAndStacks) {
  RunCases({
      {"CALL then RET", "M2050=C9", {"CD", "50", "20"}, 1, "PC=2050 RS=2003"},
      {"CALL then RET comes back", "M2050=C9", {"CD", "50", "20"}, 2, "PC=2003 RS="},
      {"RET goes to the last call still open", "RS=2003,2103", {"C9", "C9"}, 1, "PC=2103 RS=2003"},
      {"RST 1 pushes nothing", "", {"CF"}, 1, "PC=2008 RS= DS=ACBD"},
      {"RST 7", "", {"FF"}, 1, "PC=2038"},
      {"JMP, low byte first", "", {"C3", "50", "20"}, 1, "PC=2050"},
      {"JMP whose operand cells were never written goes to 0000, creating them", "", {"C3"}, 1,
       "PC=0 M2001=00 M2002=00"},
      {"JZ taken, JNZ not", "F=01000", {"CA", "06", "20", "00", "00", "00", "C2", "00", "30"}, 2, "PC=2009"},
      {"JC, JNC, JPE, JPO, JM, JP", "F=10011",
       {"DA", "04", "20", "00", "EA", "08", "20", "00", "FA", "0C", "20", "00", "D2", "00", "30", "E2", "00",
        "30", "F2", "00", "30"},
       6, "PC=2015"},
      {"a call not taken reads no operand", "F=01000", {"C4"}, 1, "PC=2003 RS= M2001=absent M2002=absent"},
      {"conditional returns", "RS=2100 F=00001", {"D0", "D8"}, 2, "PC=2100 RS="},
      {"PCHL widens one-digit H and L", "H=5 L=0", {"E9"}, 1, "PC=500"},
      {"POP after the scene starts gives ACBD, then zeros", "", {"C1", "D1"}, 2, "B=AC C=BD D=00 E=00 DS="},
      {"PUSH widens the pair; POP gives two characters", "B=5 C=0", {"C5", "D1"}, 2, "D=05 E=00 DS=ACBD"},
      {"PUSH PSW packs A and the flag byte", "A=C3 F=10101 DS=", {"F5"}, 1, "DS=C391"},
      {"PUSH PSW and POP PSW round trip", "A=C3 F=10101 DS=", {"F5", "AF", "F1"}, 3, "A=C3 F=10101 DS="},
      {"POP PSW of a byte with the three other bits", "DS=0F2A", {"F1", "F5"}, 2, "A=0F F=00000 DS=0F2A"},
      {"POP PSW of an empty stack", "DS= F=11111", {"F1"}, 1, "A=00 F=00000 DS="},
      {"XTHL", "DS=1234 H=56 L=78", {"E3"}, 1, "H=12 L=34 DS=5678"},
      {"XTHL of an empty stack", "DS= H=5 L=6", {"E3"}, 1, "H=00 L=00 DS=0506"},
      {"SPHL adds an entry", "H=21 L=0", {"F9"}, 1, "DS=ACBD,2100"},
      {"LXI SP, DAD SP, INX SP", "H=00 L=01", {"31", "00", "30", "39", "33"}, 3, "H=30 L=01 DS=ACBD,3001"},
      {"DCX SP", "DS=0100", {"3B"}, 1, "DS=00FF"},
      {"INX SP and DCX SP of an empty stack", "DS=", {"33", "3B", "3B"}, 3, "DS=FFFF"},
      {"OUT records A as it is; IN reads it back", "A=3F",
       {"D3", "20", "AF", "DB", "20"}, 3, "A=3F port20=3F",
       "\n On address 2000: Set Port : 20    with Value 3F"},
      {"OUT of a one-digit A", "A=5", {"D3", "07"}, 1, "port07=5", "\n On address 2000: Set Port : 07    with Value 5"},
      {"IN of a port never written", "A=12", {"DB", "44"}, 1, "A=00 port44=absent"},
      {"08h presets a port that IN then reads", "", {"08", "05", "3C", "DB", "05"}, 2, "A=3C port05=3C PC=2005",
       "\n On address 2000: data on port 5 set to 3C"},
      {"SIM then RIM", "A=0B", {"30", "3E", "00", "20"}, 3, "A=B mask=00001011",
       "\n On address 2000 : SIM INSTRUCTION CALLED WITH VALUE :   00001011"},
      {"RIM before any SIM", "", {"20"}, 1, "A=FF mask=11111111"},
      {"DI and EI do nothing", "F=10101", {"F3", "FB"}, 2, "F=10101 PC=2002"},
      {"EDh sets a pause of operand / 10 seconds", "", {"ED", "0A"}, 1, "pause=0A PC=2002"},
      {"EDh of 19h: a float of 2.5 seconds", "", {"ED", "19"}, 1, "pause=19"},
      {"FDh markers count up", "", {"FD", "FD"}, 2, "dFlag=2",
       "\n On address 2000-------- flag 1 -------\n On address 2001-------- flag 2 -------"},
  });
}

TEST(CpuInstructions, EmptyStacksShowError06AndChangeNothing) {
  RunCases({
      {"RET with no return address", "A=5 F=00000", {"C9"}, 1, "err=06 PC=2000 A=5 RS=",
       "\nError: Stack empty at : 2000"},
      {"a conditional return that holds", "F=01000", {"C8"}, 1, "err=06 PC=2000", "\nError: Stack empty at : 2000"},
      {"a conditional return that fails needs no stack", "F=00000", {"C8"}, 1, "PC=2001"},
      {"DAD SP with no data entry", "DS= H=12 L=34 F=00001", {"39"}, 1, "err=06 PC=3 H=12 L=34 F=00001",
       "\nError: Stack empty at : 0003", 0x0003},
  });
}

TEST(CpuInstructions, FullStacksShowError07AndChangeNothing) {
  const char* const full = "\nError: Stack full at : 2000";
  RunCases({
      {"PUSH B", "DS=full B=12 C=34", {"C5"}, 1, "err=07 PC=2000 DS=full B=12 C=34", full},
      {"PUSH PSW", "DS=full A=C3 F=10101", {"F5"}, 1, "err=07 PC=2000 DS=full F=10101", full},
      {"SPHL", "DS=full H=21 L=00", {"F9"}, 1, "err=07 PC=2000 DS=full", full},
      {"LXI SP", "DS=full", {"31", "00", "30"}, 1, "err=07 PC=2000 DS=full", full},
      {"CALL", "RS=full", {"CD", "00", "30"}, 1, "err=07 PC=2000 RS=full", full},
      {"a conditional call that holds", "RS=full F=01000", {"CC", "00", "30"}, 1, "err=07 PC=2000 RS=full", full},
      {"a conditional call that fails needs no room", "RS=full F=00000", {"CC"}, 1, "PC=2003 RS=full"},
      {"a full return stack leaves PUSH free", "RS=full DS=", {"C5"}, 1, "PC=2001 RS=full DS=0000"},
      {"a full data stack leaves CALL free", "DS=full RS=", {"CD", "00", "30"}, 1, "PC=3000 DS=full RS=2003"},
      {"XTHL pops before it pushes", "DS=full H=12 L=34", {"E3"}, 1, "PC=2001 DS=full H=12 L=34"},
      {"INX SP and DCX SP", "DS=full", {"33", "3B"}, 2, "PC=2002 DS=full"},
      {"one below full takes one more", "DS=full", {"D1", "D5"}, 2, "PC=2002 D=12 E=34 DS=full"},
  });
}

// Single stepping shows the bytes after the pointer, so the instruction is
// executed alone here.
TEST(CpuInstructions, RefusedPushReadsNoOperand) {
  for (const char* opcode : {"31", "CD"}) {
    Kit kit;
    kit.cpu().MPstack = kFullDataStack;
    kit.cpu().tem_pnt = kFullReturnStack;
    kit.dat().save("2000", opcode);
    kit.cpu().pointer = 0x2000;
    kit.cpu().exe(opcode);
    EXPECT_FALSE(kit.store.HasKey("2001.dat")) << opcode;
    EXPECT_FALSE(kit.store.HasKey("2002.dat")) << opcode;
    EXPECT_TRUE(kit.cpu().errorend) << opcode;
  }
}

}  // namespace

// The exact 8085, on a bare 64 KiB board. Each case is a small program at
// 0000h stepped from a known state; states are words: A=05, F=A1 (the flag
// byte S Z K AC 0 P V CY), BC=1234 DE= HL= SP= PC= (hex), M2050=3C (a
// memory byte), T=79 (T-states so far, decimal), out18=3F (the last byte
// written to a port), ie=1, mask=7, sod=1, halt=1.
// The expected flags are worked out by hand from the rules in
// cpu/i8085.h, not read back from the model.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "i8085/i8085.h"
#include "isa/opcodes.h"

namespace {

struct TestBoard {
  std::array<uint8_t, 0x10000> mem{};
  std::array<int, 256> out;
  std::array<uint8_t, 256> in{};
  bool sid = false;
  bool halted = false;
  int sodChanges = 0;
  TestBoard() { out.fill(-1); }
  int Fetch(uint16_t a) const { return mem[a]; }
  uint8_t Read(uint16_t a) const { return mem[a]; }
  void Write(uint16_t a, uint8_t v) { mem[a] = v; }
  uint8_t In(uint8_t p) const { return in[p]; }
  void Out(uint8_t p, uint8_t v) { out[p] = v; }
  void Halt() { halted = true; }
  void Undefined(uint16_t) { ADD_FAILURE() << "every opcode is an instruction on the 8085"; }
  bool Sid() const { return sid; }
  void Sod(bool) { ++sodChanges; }
};

struct Machine {
  TestBoard board;
  i8085::Core<TestBoard> cpu{board};
};

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

unsigned Hex(const std::string& s) { return static_cast<unsigned>(std::stoul(s, nullptr, 16)); }

void Load(Machine& m, const std::string& program, uint16_t at = 0) {
  for (const std::string& b : Words(program)) m.board.mem[at++] = static_cast<uint8_t>(Hex(b));
}

void Apply(Machine& m, const std::string& words) {
  i8085::Registers& r = m.cpu.regs;
  for (const std::string& w : Words(words)) {
    const std::string k = w.substr(0, w.find('=')), v = w.substr(w.find('=') + 1);
    const std::string regs = "BCDEHLFA";
    if (k.size() == 1 && regs.find(k) != std::string::npos) {
      r.r[regs.find(k)] = static_cast<uint8_t>(Hex(v));
    } else if (k == "BC") {
      r.set_bc(static_cast<uint16_t>(Hex(v)));
    } else if (k == "DE") {
      r.set_de(static_cast<uint16_t>(Hex(v)));
    } else if (k == "HL") {
      r.set_hl(static_cast<uint16_t>(Hex(v)));
    } else if (k == "SP") {
      r.sp = static_cast<uint16_t>(Hex(v));
    } else if (k == "PC") {
      r.pc = static_cast<uint16_t>(Hex(v));
    } else if (k[0] == 'M') {
      m.board.mem[Hex(k.substr(1))] = static_cast<uint8_t>(Hex(v));
    } else if (k.rfind("in", 0) == 0) {
      m.board.in[Hex(k.substr(2))] = static_cast<uint8_t>(Hex(v));
    } else if (k == "sid") {
      m.board.sid = v == "1";
    } else if (k == "ie") {
      r.ie = v == "1";
    } else if (k == "mask") {
      r.mask = static_cast<uint8_t>(Hex(v));
    } else if (k == "pending") {
      r.pending = static_cast<uint8_t>(Hex(v));
    } else if (k == "raise") {  // last in a setup: it looks at IE and the masks
      m.cpu.Raise(v == "trap"  ? i8085::Interrupt::kTrap
                  : v == "7.5" ? i8085::Interrupt::kRst75
                  : v == "6.5" ? i8085::Interrupt::kRst65
                               : i8085::Interrupt::kRst55);
    } else {
      ADD_FAILURE() << "unknown setup word " << w;
    }
  }
}

// What differs from the expected words, empty when nothing does.
std::string Check(const Machine& m, const std::string& words) {
  const i8085::Registers& r = m.cpu.regs;
  std::ostringstream diff;
  auto want = [&](const std::string& w, unsigned got) {
    const std::string k = w.substr(0, w.find('=')), v = w.substr(w.find('=') + 1);
    const unsigned expected = k == "T" ? static_cast<unsigned>(std::stoul(v)) : Hex(v);
    if (got != expected) diff << ' ' << k << '=' << std::hex << std::uppercase << got << " (want " << v << ")";
  };
  for (const std::string& w : Words(words)) {
    const std::string k = w.substr(0, w.find('='));
    const std::string regs = "BCDEHLFA";
    if (k.size() == 1 && regs.find(k) != std::string::npos) {
      want(w, r.r[regs.find(k)]);
    } else if (k == "BC") {
      want(w, r.bc());
    } else if (k == "DE") {
      want(w, r.de());
    } else if (k == "HL") {
      want(w, r.hl());
    } else if (k == "SP") {
      want(w, r.sp);
    } else if (k == "PC") {
      want(w, r.pc);
    } else if (k == "T") {
      want(w, static_cast<unsigned>(r.cycles));
    } else if (k[0] == 'M') {
      want(w, m.board.mem[Hex(k.substr(1))]);
    } else if (k.rfind("out", 0) == 0) {
      want(w, static_cast<unsigned>(m.board.out[Hex(k.substr(3))]));
    } else if (k == "ie") {
      want(w, r.ie);
    } else if (k == "mask") {
      want(w, r.mask);
    } else if (k == "pending") {
      want(w, r.pending);
    } else if (k == "sod") {
      want(w, r.sod);
    } else if (k == "halt") {
      want(w, m.board.halted);
    } else {
      diff << " (unknown word " << w << ")";
    }
  }
  return diff.str();
}

struct Case {
  const char* name;
  const char* setup;
  const char* program;  // bytes from 0000h
  int steps;
  const char* expect;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Machine m;
    Load(m, c.program);
    Apply(m, c.setup);
    for (int i = 0; i < c.steps; ++i) i8085::StepWithInterrupts(m.cpu);
    const std::string diff = Check(m, c.expect);
    EXPECT_TRUE(diff.empty()) << c.name << ":" << diff;
  }
}

TEST(I8085, DataTransfer) {
  RunCases({
      {"MOV B,C keeps the flags", "C=5A F=D7", "41", 1, "B=5A F=D7 PC=1 T=4"},
      {"MOV A,M", "HL=2050 M2050=3C", "7E", 1, "A=3C T=7"},
      {"MOV M,E", "HL=2050 E=99", "73", 1, "M2050=99 T=7"},
      {"MVI D", "", "16 80", 1, "D=80 PC=2 T=7"},
      {"MVI M", "HL=3000", "36 A5", 1, "M3000=A5 T=10"},
      {"LXI B, D, H, SP", "", "01 34 12 11 78 56 21 BC 9A 31 F0 DE", 4,
       "BC=1234 DE=5678 HL=9ABC SP=DEF0 T=40"},
      {"LDA / STA", "M1234=77", "3A 34 12 32 00 20", 2, "A=77 M2000=77 T=26"},
      {"LHLD / SHLD", "M1234=CD M1235=AB", "2A 34 12 22 00 20", 2, "HL=ABCD M2000=CD M2001=AB T=32"},
      {"LDAX / STAX", "BC=2000 DE=2001 M2000=42", "0A 12", 2, "A=42 M2001=42 T=14"},
      {"XCHG", "DE=1111 HL=2222", "EB", 1, "DE=2222 HL=1111 T=4"},
  });
}

TEST(I8085, Arithmetic) {
  RunCases({
      {"ADD no flags", "A=01 B=01 F=FF", "80", 1, "A=02 F=00 T=4"},
      {"ADD signed overflow", "A=7F C=01", "81", 1, "A=80 F=92"},
      {"ADD carry to zero", "A=FF D=01", "82", 1, "A=00 F=55"},
      {"ADD two negatives", "A=80 E=80", "83", 1, "A=00 F=67"},
      {"ADC with carry in", "A=3C H=0F F=01", "8C", 1, "A=4C F=10"},
      {"ADI", "A=10", "C6 20", 1, "A=30 F=04 PC=2 T=7"},
      {"ACI", "A=FE F=01", "CE 01", 1, "A=00 F=55"},
      {"ADD M", "A=01 HL=2000 M2000=02", "86", 1, "A=03 F=04 T=7"},
      {"SUB no borrow", "A=05 B=03", "90", 1, "A=02 F=10"},
      {"SUB borrow", "A=03 B=05", "90", 1, "A=FE F=A1"},
      {"SUB signed overflow", "A=80 L=01", "95", 1, "A=7F F=22"},
      {"SUB to zero", "A=10 C=10", "91", 1, "A=00 F=54"},
      {"SUB A", "A=9C F=FF", "97", 1, "A=00 F=54"},
      {"SBB with borrow in", "A=10 D=0F F=01", "9A", 1, "A=00 F=44"},
      {"SUI", "A=00", "D6 01", 1, "A=FF F=A5"},
      {"SBI", "A=00 F=01", "DE 00", 1, "A=FF F=A5"},
      {"CMP below, signed below", "A=05 B=0A", "B8", 1, "A=05 F=A1"},
      {"CMP -128 with 1", "A=80 B=01", "B8", 1, "A=80 F=22"},
      {"CMP 1 with -128", "A=01 B=80", "B8", 1, "A=01 F=97"},
      {"CPI equal", "A=42", "FE 42", 1, "A=42 F=54 T=7"},
      {"INR keeps CY", "B=FF F=01", "04", 1, "B=00 F=55"},
      {"INR without CY", "B=FF", "04", 1, "B=00 F=54"},
      {"INR overflow", "A=7F F=01", "3C", 1, "A=80 F=93"},
      {"DCR to FF", "C=00", "0D", 1, "C=FF F=A4"},
      {"DCR overflow", "E=80", "1D", 1, "E=7F F=22"},
      {"DCR to zero keeps CY", "L=01 F=01", "2D", 1, "L=00 F=55"},
      {"INR M", "HL=2000 M2000=0F", "34", 1, "M2000=10 F=10 T=10"},
      {"DCR M", "HL=2000 M2000=10", "35", 1, "M2000=0F F=04 T=10"},
      {"DAD carry, other flags kept", "HL=FFFF BC=0001 F=D6", "09", 1, "HL=0000 F=D7 T=10"},
      {"DAD H", "HL=8001", "29", 1, "HL=0002 F=01"},
      {"DAD SP", "HL=1000 SP=0234", "39", 1, "HL=1234 F=00"},
      {"INX to zero sets K", "BC=FFFF F=01", "03", 1, "BC=0000 F=21 T=6"},
      {"INX 7FFF clears K", "DE=7FFF F=20", "13", 1, "DE=8000 F=00"},
      {"DCX to FFFF sets K", "HL=0000", "2B", 1, "HL=FFFF F=20 T=6"},
      {"DCX SP", "SP=0001 F=20", "3B", 1, "SP=0000 F=00"},
      {"INX SP", "SP=FFFF", "33", 1, "SP=0000 F=20"},
  });
}

TEST(I8085, Logical) {
  RunCases({
      {"ANA sets AC, clears CY", "A=FC B=8F F=03", "A0", 1, "A=8C F=90"},
      {"ANA to zero", "A=F0 B=0F", "A0", 1, "A=00 F=54"},
      {"ANI", "A=FF", "E6 0F", 1, "A=0F F=14 T=7"},
      {"XRA", "A=FF C=0F F=13", "A9", 1, "A=F0 F=84"},
      {"XRA A", "A=5A", "AF", 1, "A=00 F=44"},
      {"ORA", "A=00 D=00 F=FF", "B2", 1, "A=00 F=44"},
      {"ORI", "A=01", "F6 80", 1, "A=81 F=84"},
      {"XRI", "A=01", "EE 03", 1, "A=02 F=00"},
      {"ANA M", "A=0F HL=2000 M2000=3C", "A6", 1, "A=0C F=14 T=7"},
      {"CMA keeps flags", "A=5A F=55", "2F", 1, "A=A5 F=55 T=4"},
      {"STC", "F=00", "37", 1, "F=01"},
      {"CMC", "F=D5", "3F", 1, "F=D4"},
      {"RLC", "A=81", "07", 1, "A=03 F=01"},
      {"RRC", "A=81", "0F", 1, "A=C0 F=01"},
      {"RAL", "A=80", "17", 1, "A=00 F=01"},
      {"RAL carry in", "A=40 F=01", "17", 1, "A=81 F=00"},
      {"RAR", "A=01 F=01", "1F", 1, "A=80 F=01"},
      {"rotates keep the other flags", "A=00 F=D4", "07", 1, "F=D4"},
  });
}

TEST(I8085, Branch) {
  RunCases({
      {"JMP", "", "C3 34 12", 1, "PC=1234 T=10"},
      {"JNZ taken", "F=00", "C2 34 12", 1, "PC=1234 T=10"},
      {"JNZ not taken", "F=40", "C2 34 12", 1, "PC=3 T=7"},
      {"JZ / JNC / JC / JPO / JPE / JP / JM", "F=45", "CA 04 00 00 D2 00 00 DA 0B 00 00 E2 00 00 EA 12 00 00 F2 18 00 FA 00 00",
       6, "PC=18 T=54"},
      {"CALL and RET", "SP=3000", "CD 10 00", 1, "PC=10 SP=2FFE M2FFE=03 M2FFF=00 T=18"},
      {"RET", "SP=2FFE M2FFE=03 M2FFF=00", "C9", 1, "PC=3 SP=3000 T=10"},
      {"CNZ taken", "SP=3000", "C4 10 00", 1, "PC=10 SP=2FFE T=18"},
      {"CZ not taken", "SP=3000", "CC 10 00", 1, "PC=3 SP=3000 T=9"},
      {"RC taken", "SP=2FFE M2FFE=34 M2FFF=12 F=01", "D8", 1, "PC=1234 SP=3000 T=12"},
      {"RNC not taken", "SP=2FFE F=01", "D0", 1, "PC=1 SP=2FFE T=6"},
      {"RST 0 .. 7", "SP=3000", "FF", 1, "PC=38 SP=2FFE M2FFE=01 T=12"},
      {"RST 5", "SP=3000", "EF", 1, "PC=28 SP=2FFE"},
      {"PCHL", "HL=4321", "E9", 1, "PC=4321 T=6"},
      {"JP on the sign", "F=80", "F2 34 12", 1, "PC=3"},
      {"JM on the sign", "F=80", "FA 34 12", 1, "PC=1234"},
  });
}

TEST(I8085, StackIoAndControl) {
  RunCases({
      {"PUSH B / POP D", "BC=1234 SP=3000", "C5 D1", 2, "DE=1234 SP=3000 M2FFF=12 M2FFE=34 T=22"},
      {"PUSH PSW", "A=9C F=D7 SP=3000", "F5", 1, "M2FFF=9C M2FFE=D7 T=12"},
      {"POP PSW: bit 3 stays 0", "SP=2FFE M2FFE=FF M2FFF=12", "F1", 1, "A=12 F=F7 T=10"},
      {"XTHL", "HL=1234 SP=3000 M3000=78 M3001=56", "E3", 1, "HL=5678 M3000=34 M3001=12 T=16"},
      {"SPHL", "HL=4000", "F9", 1, "SP=4000 T=6"},
      {"OUT", "A=3F", "D3 18", 1, "out18=3F T=10"},
      {"IN", "in05=A7", "DB 05", 1, "A=A7 T=10"},
      {"EI / DI", "", "FB", 1, "ie=1 T=4"},
      {"DI", "ie=1", "F3", 1, "ie=0"},
      {"RIM after reset", "", "20", 1, "A=07 T=4"},
      {"RIM: SID, pending, IE, masks", "sid=1 pending=50 ie=1 mask=7", "20", 1, "A=DF"},
      {"SIM sets the masks", "A=0D", "30", 1, "mask=5 T=4"},
      {"SIM without MSE keeps them", "A=05", "30", 1, "mask=7"},
      {"SIM resets RST 7.5", "A=10 pending=70", "30", 1, "pending=30"},
      {"SIM serial out", "A=C0", "30", 1, "sod=1"},
      {"SIM SOD without SDE", "A=80", "30", 1, "sod=0"},
      {"HLT", "", "76", 1, "PC=1 halt=1 T=5"},
      {"NOP", "F=FF", "00", 1, "F=FF PC=1 T=4"},
  });
}

TEST(I8085, UndocumentedInstructions) {
  RunCases({
      {"DSUB", "HL=1000 BC=0001", "08", 1, "HL=0FFF F=04 T=10"},
      {"DSUB to zero", "HL=0005 BC=0005", "08", 1, "HL=0000 F=54"},
      {"DSUB: Z looks at all 16 bits", "HL=0100 BC=0001", "08", 1, "HL=00FF F=14"},
      {"DSUB borrow", "HL=0000 BC=0001", "08", 1, "HL=FFFF F=A5"},
      {"DSUB signed overflow", "HL=8000 BC=0001", "08", 1, "HL=7FFF F=22"},
      {"ARHL keeps the sign, bit 0 to CY", "HL=8001 F=D4", "10", 1, "HL=C000 F=D5 T=7"},
      {"ARHL", "HL=0002 F=01", "10", 1, "HL=0001 F=00"},
      {"RDEL", "DE=8001 F=00", "18", 1, "DE=0002 F=03 T=10"},
      {"RDEL carry in, the sign changes", "DE=4000 F=01", "18", 1, "DE=8001 F=02"},
      {"RDEL keeps the sign, clears V", "DE=C000 F=D6", "18", 1, "DE=8000 F=D5"},
      {"LDHI", "HL=12F0 F=00", "28 20", 1, "DE=1310 HL=12F0 F=00 PC=2 T=10"},
      {"LDSI", "SP=FFF0 F=D7", "38 20", 1, "DE=0010 F=D7 T=10"},
      {"SHLX", "HL=1234 DE=2000", "D9", 1, "M2000=34 M2001=12 T=10"},
      {"LHLX", "DE=2000 M2000=CD M2001=AB", "ED", 1, "HL=ABCD T=10"},
      {"RSTV taken", "F=02 SP=3000", "CB", 1, "PC=40 SP=2FFE M2FFE=01 T=12"},
      {"RSTV not taken", "F=FD SP=3000", "CB", 1, "PC=1 SP=3000 T=6"},
      {"JNK taken", "F=DF", "DD 34 12", 1, "PC=1234 T=10"},
      {"JNK not taken", "F=20", "DD 34 12", 1, "PC=3 T=7"},
      {"JK taken", "F=20", "FD 34 12", 1, "PC=1234 T=10"},
      {"JK not taken", "F=DF", "FD 34 12", 1, "PC=3 T=7"},
      // A signed comparison: CMP sets K when A is below the operand.
      {"CMP then JK", "A=FE B=01", "B8 FD 34 12", 2, "PC=1234"},
      {"CMP then JNK", "A=01 B=FE", "B8 DD 34 12", 2, "PC=1234"},
  });
}

TEST(I8085, Interrupts) {
  RunCases({
      {"TRAP at once, IE cleared", "SP=3000 ie=1 raise=trap", "00", 1, "PC=24 SP=2FFE M2FFE=00 M2FFF=00 ie=0 T=12"},
      {"RST 7.5 masked after reset", "ie=1 raise=7.5", "00", 1, "PC=1 pending=40"},
      {"RST 7.5 unmasked", "SP=3000 ie=1 mask=0 raise=7.5", "00", 1, "PC=3C pending=0 ie=0 T=12"},
      {"RST 6.5 first, 5.5 stays pending", "SP=3000 ie=1 mask=0 pending=10 raise=6.5", "00", 1,
       "PC=34 pending=10"},
      {"masked 6.5 lets 5.5 through", "SP=3000 ie=1 mask=2 pending=20 raise=5.5", "00", 1, "PC=2C pending=20"},
      {"IE off: nothing taken", "ie=0 mask=0 raise=5.5", "00", 1, "PC=1 pending=10"},
      {"EI: the next instruction runs first", "SP=3000 mask=0 raise=5.5", "FB 00 00", 3, "PC=2C M2FFE=02 T=20"},
      {"DI holds it off", "SP=3000 ie=1 mask=0", "F3 00", 2, "PC=2"},
      {"SIM unmasks a pending one", "SP=3000 ie=1 A=08 raise=5.5", "30 00", 2, "PC=2C M2FFE=01"},
      {"RIM after TRAP: IE as before it", "SP=3000 ie=1 M0024=20 raise=trap", "00", 2, "A=0F ie=0"},
  });
}

// T-state totals of loops, counted by hand from the manual's figures.
TEST(I8085, LoopTStates) {
  RunCases({
      // MVI B,5 (7); L: DCR B (4); JNZ L (10, 7 the last time); HLT (5):
      // 7 + 5*4 + 4*10 + 7 + 5.
      {"DCR loop", "", "06 05 05 C2 02 00 76", 12, "B=00 halt=1 T=79"},
      // LXI SP (10); MVI C,3 (7); L: CALL S (18); DCR C (4); JNZ L (10/7);
      // HLT (5); S: RET (10): 17 + 3*(18+10+4) + 2*10 + 7 + 5.
      {"CALL loop", "", "31 00 30 0E 03 CD 0D 00 0D C2 05 00 76 C9", 15, "C=00 halt=1 T=145"},
      // LXI D,3 (10); L: DCX D (6); JNK L (10/7); HLT (5): DCX sets K only
      // when DE wraps to FFFF, after four rounds: 10 + 4*6 + 3*10 + 7 + 5.
      {"DCX/JNK loop", "", "11 03 00 1B DD 03 00 76", 10, "DE=FFFF halt=1 T=76"},
  });
}

// DAA as Intel's manual describes it, step by step: (1) when the low digit
// of A is above 9 or AC is set, add 6 to A (a carry out of bit 3 sets AC);
// (2) then, when the high digit is above 9 or CY is set, add 6 to the high
// digit (a carry out of it sets CY; CY is never cleared). A carry out of
// bit 7 in step 1 counts as CY for step 2.
struct DaaResult {
  uint8_t a;
  bool cy, ac;
};
DaaResult ManualDaa(uint8_t a, bool cy, bool ac) {
  unsigned v = a;
  bool newAc = false;
  if ((v & 0x0F) > 9 || ac) {
    newAc = (v & 0x0F) + 6 > 0x0F;
    v += 6;
    if (v > 0xFF) cy = true;
    v &= 0xFF;
  }
  if ((v >> 4) > 9 || cy) {
    v += 0x60;
    if (v > 0xFF) cy = true;
    v &= 0xFF;
  }
  return {static_cast<uint8_t>(v), cy, newAc};
}

TEST(I8085, DaaEveryValueAgainstTheManual) {
  for (int a = 0; a < 256; ++a) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool cy = flags & 1, ac = flags & 2;
      Machine m;
      Load(m, "27");
      m.cpu.regs.r[i8085::kA] = static_cast<uint8_t>(a);
      m.cpu.regs.r[i8085::kF] = static_cast<uint8_t>((cy ? i8085::kCY : 0) | (ac ? i8085::kAC : 0));
      m.cpu.Step();
      const DaaResult want = ManualDaa(static_cast<uint8_t>(a), cy, ac);
      const uint8_t gotA = m.cpu.regs.a(), gotF = m.cpu.regs.f();
      const uint8_t szp = i8085::kSzp.v[want.a];
      EXPECT_EQ(gotA, want.a) << "A=" << a << " CY=" << cy << " AC=" << ac;
      EXPECT_EQ((gotF & i8085::kCY) != 0, want.cy) << "CY after A=" << a << " CY=" << cy << " AC=" << ac;
      EXPECT_EQ((gotF & i8085::kAC) != 0, want.ac) << "AC after A=" << a << " CY=" << cy << " AC=" << ac;
      EXPECT_EQ(gotF & (i8085::kS | i8085::kZ | i8085::kP), szp) << "S Z P after A=" << a;
      EXPECT_EQ(m.cpu.regs.cycles, 4u);
    }
  }
}

// Decimal addition as a program uses it: 38 + 45 = 83, 99 + 01 = 00 carry.
TEST(I8085, DaaAfterAdd) {
  RunCases({
      {"38 + 45", "A=38 B=45", "80 27", 2, "A=83 F=92"},
      {"99 + 01", "A=99 B=01", "80 27", 2, "A=00 F=55"},
  });
}

TEST(I8085, SnapshotIsACopy) {
  Machine m;
  Load(m, "3E 11 06 22 76");
  const i8085::Registers before = m.cpu.regs;
  m.cpu.Step();
  m.cpu.Step();
  EXPECT_EQ(m.cpu.regs.a(), 0x11);
  m.cpu.regs = before;
  EXPECT_EQ(m.cpu.regs.a(), 0);
  EXPECT_EQ(m.cpu.regs.pc, 0);
  EXPECT_EQ(m.cpu.regs.cycles, 0u);
}

// Run keeps the registers in a form of its own through a run: it must end
// where as many single steps end, every register and latch as Step leaves
// it, on random programs from random states.
TEST(I8085, RunEndsWhereStepsEnd) {
  std::mt19937 rng(85);
  const auto byte = [&rng] { return static_cast<uint8_t>(rng()); };
  const auto text = [](const i8085::Registers& r) {
    std::ostringstream o;
    for (uint8_t v : r.r) o << int{v} << ' ';
    o << "sp=" << r.sp << " pc=" << r.pc << " mask=" << int{r.mask} << " pending=" << int{r.pending} << " ie=" << r.ie
      << " sod=" << r.sod << " halted=" << r.halted << " T=" << r.cycles << " n=" << r.instructions << " trap=" << r.trap
      << " trapIe=" << r.trapIe << " rimAfterTrap=" << r.rimAfterTrap << " eiAt=" << r.eiAt;
    return o.str();
  };
  for (int program = 0; program < 200; ++program) {
    Machine stepped, run;
    for (auto& v : stepped.board.mem) v = byte();
    i8085::Registers& r = stepped.cpu.regs;
    for (auto& v : r.r) v = byte();
    r.sp = static_cast<uint16_t>(rng()), r.pc = static_cast<uint16_t>(rng());
    r.mask = byte() & 7, r.pending = byte() & 0x70, r.ie = rng() & 1, r.sod = rng() & 1;
    r.trap = rng() & 1, r.trapIe = rng() & 1, r.rimAfterTrap = rng() & 1, r.eiAt = rng() % 4;
    run.board.mem = stepped.board.mem;
    run.cpu.regs = r;
    const uint64_t n = 1 + rng() % 300;
    for (uint64_t i = 0; i < n && !r.halted; ++i) stepped.cpu.Step();
    run.cpu.Run(n, [](const i8085::Registers&) { return false; });
    ASSERT_EQ(text(run.cpu.regs), text(r)) << "program " << program;
    ASSERT_TRUE(run.board.mem == stepped.board.mem) << "program " << program;
    ASSERT_EQ(run.board.out, stepped.board.out) << "program " << program;
  }
}

// The model and the instruction table agree on every length: an
// instruction outside the branch group leaves PC just past itself.
TEST(I8085, LengthsAreTheTables) {
  for (const OpcodeInfo& info : OpcodeTable(CpuModel::kIntel8085)) {
    if (info.group == OpGroup::kBranch) continue;
    Machine m;
    m.board.mem[0x1000] = info.code;
    m.cpu.regs.pc = 0x1000;
    m.cpu.regs.sp = 0x8000;
    m.cpu.regs.set_hl(0x4000);
    const int t = m.cpu.Step();
    EXPECT_EQ(m.cpu.regs.pc, 0x1000 + info.bytes) << info.mnemonic;
    EXPECT_EQ(t, info.tstates) << info.mnemonic;
  }
}

}  // namespace

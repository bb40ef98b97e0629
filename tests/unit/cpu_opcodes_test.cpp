// The instruction table against the dispatch: every one of the 256 opcode
// texts is executed from a known state, and where the program counter ends
// up must agree with the table's "defined" and length (and, for branches,
// with the condition that the mnemonic names), and the operand cells it
// reads with the row's operand form. A missing, extra or mis-sized case in
// the dispatch fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "isa/opcodes.h"
#include "kit_fixture.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The bytes that an operand form in the mnemonic takes.
int OperandBytes(const std::string& mnemonic) {
  if (mnemonic.find("16") != std::string::npos) return 2;
  int n = 0;
  for (const char* form : {"d8", "p8"}) {
    for (std::size_t at = mnemonic.find(form); at != std::string::npos; at = mnemonic.find(form, at + 1)) ++n;
  }
  return n;
}

// The mnemonic as the row's parts spell it.
std::string Spelled(const OpcodeInfo& op) {
  std::string ops;
  const std::string r1 = RegName(op.reg1), r2 = RegName(op.reg2);
  switch (op.form) {
    case OperandForm::kNone: break;
    case OperandForm::kReg:
    case OperandForm::kPair: ops = r1; break;
    case OperandForm::kRegReg: ops = r1 + "," + r2; break;
    case OperandForm::kRegD8: ops = r1 + ",d8"; break;
    case OperandForm::kPairD16: ops = r1 + ",d16"; break;
    case OperandForm::kD8: ops = "d8"; break;
    case OperandForm::kA16: ops = "a16"; break;
    case OperandForm::kPort: ops = "p8"; break;
    case OperandForm::kRst: ops = std::to_string(op.rst); break;
    case OperandForm::kPortD8: ops = "p8,d8"; break;
  }
  return ops.empty() ? std::string(op.name) : std::string(op.name) + " " + ops;
}

TEST(CpuOpcodes, TableHoldsTheKitsInstructionSet) {
  const auto& table = OpcodeTable();
  const uint8_t undefined[] = {0x10, 0x18, 0x28, 0x38, 0xCB, 0xD9, 0xDD};
  int defined = 0;
  for (int i = 0; i < 256; ++i) {
    const OpcodeInfo& op = table[i];
    char text[3];
    std::snprintf(text, sizeof text, "%02X", i);
    EXPECT_EQ(op.code, i);
    EXPECT_STREQ(op.text, text);
    const bool listed = std::memchr(undefined, i, sizeof undefined) != nullptr;
    EXPECT_EQ(op.defined, !listed) << text;
    if (!op.defined) {
      EXPECT_EQ(op.bytes, 0) << text;
      EXPECT_EQ(op.group, OpGroup::kNone) << text;
      continue;
    }
    ++defined;
    EXPECT_EQ(op.bytes, 1 + OperandBytes(op.mnemonic)) << text << " " << op.mnemonic;
    EXPECT_EQ(op.bytes, InstructionLength(op.form)) << text;
    EXPECT_EQ(Spelled(op), op.mnemonic) << text;
    EXPECT_NE(op.group, OpGroup::kNone) << text;
    EXPECT_GT(std::strlen(op.summary), 0u) << text;
    EXPECT_EQ(OpcodeOf(text), i);
  }
  EXPECT_EQ(defined, 249);
  EXPECT_STREQ(table[0x08].mnemonic, "PORT p8,d8");
  EXPECT_STREQ(table[0xED].mnemonic, "PAUSE d8");
  EXPECT_STREQ(table[0xFD].mnemonic, "MARK");
  for (OpGroup g : kOpGroups) EXPECT_STRNE(GroupName(g), "None");
}

// The Intel 8085 model: every byte an instruction, the kit's own three and
// its seven holes replaced by the undocumented instructions.
TEST(CpuOpcodes, The8085TableHasEveryByte) {
  const auto& kit = OpcodeTable(CpuModel::kKit);
  const auto& intel = OpcodeTable(CpuModel::kIntel8085);
  struct Own {
    uint8_t code;
    const char* mnemonic;
    uint8_t tstates, taken;
  };
  const Own own[] = {{0x08, "DSUB", 10, 10}, {0x10, "ARHL", 7, 7},     {0x18, "RDEL", 10, 10},
                     {0x28, "LDHI d8", 10, 10}, {0x38, "LDSI d8", 10, 10}, {0xCB, "RSTV", 6, 12},
                     {0xD9, "SHLX", 10, 10}, {0xDD, "JNK a16", 7, 10}, {0xED, "LHLX", 10, 10},
                     {0xFD, "JK a16", 7, 10}};
  for (int i = 0; i < 256; ++i) {
    const OpcodeInfo& op = intel[i];
    ASSERT_TRUE(op.defined) << i;
    EXPECT_EQ(op.bytes, InstructionLength(op.form)) << op.text;
    EXPECT_EQ(Spelled(op), op.mnemonic) << op.text;
    EXPECT_NE(op.group, OpGroup::kKitOwn) << op.text;
    const Own* o = nullptr;
    for (const Own& x : own) o = x.code == i ? &x : o;
    if (o) {
      EXPECT_STREQ(op.mnemonic, o->mnemonic);
      EXPECT_EQ(op.tstates, o->tstates) << op.mnemonic;
      EXPECT_EQ(op.tstates_taken, o->taken) << op.mnemonic;
    } else {
      EXPECT_STREQ(op.mnemonic, kit[i].mnemonic) << op.text;
      EXPECT_EQ(op.tstates, kit[i].tstates) << op.text;
    }
  }
}

// T-states from Intel's data sheet, one instruction of each kind; the
// conditional ones with the counts for a failed and a held condition.
TEST(CpuOpcodes, TStatesFollowTheDataSheet) {
  struct Case {
    uint8_t code;
    uint8_t tstates, taken;
  };
  const Case cases[] = {
      {0x00, 4, 4},   {0x41, 4, 4},   {0x46, 7, 7},   {0x70, 7, 7},   {0x06, 7, 7},   {0x36, 10, 10},
      {0x01, 10, 10}, {0x3A, 13, 13}, {0x32, 13, 13}, {0x2A, 16, 16}, {0x22, 16, 16}, {0x0A, 7, 7},
      {0x12, 7, 7},   {0xEB, 4, 4},   {0x80, 4, 4},   {0x86, 7, 7},   {0xC6, 7, 7},   {0x04, 4, 4},
      {0x34, 10, 10}, {0x03, 6, 6},   {0x09, 10, 10}, {0x27, 4, 4},   {0x07, 4, 4},   {0x2F, 4, 4},
      {0xC3, 10, 10}, {0xC2, 7, 10},  {0xCD, 18, 18}, {0xC4, 9, 18},  {0xC9, 10, 10}, {0xC0, 6, 12},
      {0xC7, 12, 12}, {0xE9, 6, 6},   {0xC5, 12, 12}, {0xF1, 10, 10}, {0xE3, 16, 16}, {0xF9, 6, 6},
      {0xDB, 10, 10}, {0xD3, 10, 10}, {0xFB, 4, 4},   {0x76, 5, 5},   {0x20, 4, 4},   {0x30, 4, 4},
  };
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    for (const Case& c : cases) {
      const OpcodeInfo& op = OpcodeTable(model)[c.code];
      EXPECT_EQ(op.tstates, c.tstates) << op.mnemonic;
      EXPECT_EQ(op.tstates_taken, c.taken) << op.mnemonic;
    }
  }
  // Every other instruction takes the same time either way.
  for (const OpcodeInfo& op : OpcodeTable(CpuModel::kIntel8085)) {
    const std::string n = op.name;
    const bool conditional = op.group == OpGroup::kBranch && n != "JMP" && n != "CALL" && n != "RET" &&
                             n != "PCHL" && n != "RST";
    if (conditional) {
      EXPECT_LT(op.tstates, op.tstates_taken) << op.mnemonic;
    } else {
      EXPECT_EQ(op.tstates, op.tstates_taken) << op.mnemonic;
    }
  }
}

// Every instruction of both models is described by its machine cycles:
// they add up to its T-states, taken and not; each begins with one opcode
// fetch and holds no other; and the cycles follow the instruction's
// shape, checked for one instruction of each kind.
TEST(CpuOpcodes, MachineCyclesAddUpToTheTStates) {
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    for (const OpcodeInfo& op : OpcodeTable(model)) {
      if (!op.defined) {
        EXPECT_STREQ(op.cycles, "") << op.text;
        continue;
      }
      EXPECT_EQ(CycleTStates(op.cycles), op.tstates) << op.mnemonic << " " << op.cycles;
      EXPECT_EQ(CycleTStates(op.cycles_taken), op.tstates_taken) << op.mnemonic << " " << op.cycles_taken;
      for (const char* c : {op.cycles, op.cycles_taken}) {
        const std::string s = c;
        ASSERT_FALSE(s.empty()) << op.mnemonic;
        EXPECT_TRUE(s[0] == 'F' || s[0] == 'S') << op.mnemonic << " " << s;
        EXPECT_EQ(s.find_first_of("FS", 1), std::string::npos) << op.mnemonic << " " << s;
        for (char l : s) EXPECT_GT(MachineCycleOf(l).tstates, 0) << op.mnemonic << " " << s;
      }
    }
  }
  struct Case {
    uint8_t code;
    const char* cycles;
    const char* taken;
  };
  const Case cases[] = {
      {0x41, "F", "F"},         {0x46, "FR", "FR"},       {0x70, "FW", "FW"},       {0x36, "FRW", "FRW"},
      {0x3A, "FRRR", "FRRR"},   {0x32, "FRRW", "FRRW"},   {0x2A, "FRRRR", "FRRRR"}, {0x22, "FRRWW", "FRRWW"},
      {0x34, "FRW", "FRW"},     {0x03, "S", "S"},         {0x09, "FBB", "FBB"},     {0xC2, "FR", "FRR"},
      {0xCD, "SRRWW", "SRRWW"}, {0xC4, "SR", "SRRWW"},    {0xC9, "FRR", "FRR"},     {0xC0, "S", "SRR"},
      {0xC7, "SWW", "SWW"},     {0xC5, "SWW", "SWW"},     {0xF1, "FRR", "FRR"},     {0xE3, "FRRWW", "FRRWW"},
      {0xDB, "FRI", "FRI"},     {0xD3, "FRO", "FRO"},     {0x76, "FH", "FH"},       {0xF9, "S", "S"},
  };
  for (const Case& c : cases) {
    const OpcodeInfo& op = OpcodeTable(CpuModel::kIntel8085)[c.code];
    EXPECT_STREQ(op.cycles, c.cycles) << op.mnemonic;
    EXPECT_STREQ(op.cycles_taken, c.taken) << op.mnemonic;
  }
  EXPECT_EQ(MachineCycleOf('S').kind, CycleKind::kOF);
  EXPECT_EQ(MachineCycleOf('S').tstates, 6);
  EXPECT_EQ(MachineCycleOf('H').kind, CycleKind::kBI);
  EXPECT_STREQ(CycleName(CycleKind::kIOW), "IOW");
}

TEST(CpuOpcodes, OnlyExactTextsNameAnInstruction) {
  for (const char* text : {"3e", "3", " 3", "3 ", "", "3E0", "10", "DD", "0x", "-1", "G0"}) {
    EXPECT_EQ(OpcodeOf(text), -1) << '"' << text << '"';
  }
  EXPECT_EQ(OpcodeOf("3E"), 0x3E);
  EXPECT_EQ(OpcodeOf("00"), 0x00);
}

// Whether a conditional instruction is taken with every flag set to f.
bool TakenWith(const std::string& cc, int f) {
  const bool whenSet = cc == "Z" || cc == "C" || cc == "PE" || cc == "M";
  return whenSet == (f == 1);
}

TEST(CpuOpcodes, DispatchAgreesWithTheTable) {
  constexpr int32_t kStart = 0x2000;
  constexpr int32_t kTarget = 0x3000;  // operand bytes 00 30
  constexpr int32_t kHL = 0x4000;
  constexpr int32_t kReturn = 0x5000;
  const auto& table = OpcodeTable();
  for (int i = 0; i < 256; ++i) {
    const OpcodeInfo& op = table[i];
    const std::string mn = op.mnemonic;
    for (int f = 0; f <= 1; ++f) {
      Kit kit;
      Exicuter& cpu = kit.cpu();
      kit.Poke(kStart, {op.text, "00", "30"});
      cpu.H = "40";
      cpu.L = "00";
      cpu.tem_pnt = {kReturn};
      kit.SetFlags(f ? "11111" : "00000");
      cpu.pointer = kStart;
      cpu.exe(op.text);
      const std::string where = std::string(op.text) + " " + mn + " flags " + std::to_string(f);

      if (!op.defined) {
        EXPECT_EQ(cpu.pointer, 0x10000) << where;
        EXPECT_EQ(kit.display().DatDisp, "03") << where;
        continue;
      }
      EXPECT_FALSE(cpu.errorend) << where << ": " << kit.console();

      int32_t expected = kStart + op.bytes;
      const std::string cc = mn.substr(1, mn.find(' ') == std::string::npos ? std::string::npos : mn.find(' ') - 1);
      if (mn == "HLT") {
        expected = kStart;
      } else if (StartsWith(mn, "JMP") || StartsWith(mn, "CALL")) {
        expected = kTarget;
      } else if (mn == "RET") {
        expected = kReturn;
      } else if (mn == "PCHL") {
        expected = kHL;
      } else if (StartsWith(mn, "RST ")) {
        expected = 0x2000 + 8 * (mn[4] - '0');
      } else if (op.group == OpGroup::kBranch) {
        // Jcc a16, Ccc a16, Rcc
        if (TakenWith(cc, f)) expected = mn[0] == 'R' ? kReturn : kTarget;
      }
      EXPECT_EQ(cpu.pointer, expected) << where;

      const bool pushesReturn = StartsWith(mn, "CALL") || (mn[0] == 'C' && op.group == OpGroup::kBranch &&
                                                          cpu.pointer == kTarget);
      const bool popsReturn = cpu.pointer == kReturn;
      const std::size_t depth = pushesReturn ? 2 : popsReturn ? 0 : 1;
      EXPECT_EQ(cpu.tem_pnt.size(), depth) << where;
      if (pushesReturn) {
        EXPECT_EQ(cpu.tem_pnt.back(), kStart + 3) << where;
      }
    }
  }
}

// A read of a cell creates its entry: with only the opcode in memory, the
// cells after it that exist afterwards are the operand bytes the case read.
// Every instruction reads its operand bytes, except a jump or call whose
// condition fails (it reads none). Nothing reads past its own length.
TEST(CpuOpcodes, EachCaseReadsTheOperandsOfItsForm) {
  constexpr int32_t kStart = 0x2000;
  const auto& table = OpcodeTable();
  for (int i = 0; i < 256; ++i) {
    const OpcodeInfo& op = table[i];
    if (!op.defined) continue;
    for (int f = 0; f <= 1; ++f) {
      Kit kit;
      Exicuter& cpu = kit.cpu();
      kit.Poke(kStart, {op.text});
      cpu.H = "40";
      cpu.L = "00";
      cpu.tem_pnt = {0x5000};
      kit.SetFlags(f ? "11111" : "00000");
      cpu.pointer = kStart;
      cpu.exe(op.text);
      const std::string name = op.name;
      const bool conditional = op.form == OperandForm::kA16 && op.group == OpGroup::kBranch && name != "JMP" &&
                               name != "CALL";
      const bool taken = !conditional || cpu.pointer != kStart + op.bytes;
      const int reads = taken ? OperandBytes(op.form) : 0;
      for (int k = 1; k <= 3; ++k) {
        const std::string key = Hexconverter::Tohexadecimal4D(kStart + k) + ".dat";
        EXPECT_EQ(kit.dat().store().HasKey(key), k <= reads)
            << op.mnemonic << " flags " << f << ": cell +" << k;
      }
    }
  }
}

}  // namespace

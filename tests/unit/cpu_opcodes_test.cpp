// The instruction table against the dispatch: every one of the 256 opcode
// texts is executed from a known state, and where the program counter ends
// up must agree with the table's "defined" and length (and, for branches,
// with the condition that the mnemonic names). A missing, extra or
// mis-sized case in the dispatch fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpu/opcodes.h"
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

}  // namespace

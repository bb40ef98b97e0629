// No input crashes or hangs the assembler or the Intel HEX reader: random
// bytes, random token soup, and the diagnostic's source and a valid HEX
// file with random damage, a fixed number of rounds from a fixed seed
// (run under the sanitizers by `make test`). After each assembly: either
// no error, or errors at real lines and columns and no bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/intel_hex.h"

namespace {

void CheckAssembly(const std::string& source, CpuModel model) {
  const asm85::Assembly a = asm85::Assemble(source, model);
  int lines = 1;
  for (char c : source) lines += c == '\n';
  if (a.ok()) {
    std::size_t n = 0;
    for (const auto& s : a.segments) {
      ASSERT_LE(s.address + s.bytes.size(), 0x10000u);
      n += s.bytes.size();
    }
    ASSERT_EQ(n, a.ByteCount());
  } else {
    ASSERT_TRUE(a.segments.empty());
    for (const auto& e : a.errors) {
      ASSERT_GE(e.line, 1);
      ASSERT_LE(e.line, lines);
      ASSERT_GE(e.col, 1);
      ASSERT_FALSE(e.message.empty());
    }
  }
  asm85::ListingText(a);
  asm85::KeyingList(a);
}

const char* const kVocabulary[] = {
    "MVI", "A", ",", "05H", "LXI", "H", "SP", "PSW", "M", "MOV", "B", "JMP", "CALL", "RST", "DB", "DW", "DS",
    "ORG", "EQU", "SET", "END", "LOOP", "LOOP:", "X", "$", "(", ")", "+", "-", "*", "/", "MOD", "SHL", "SHR",
    "AND", "OR", "XOR", "NOT", "HIGH", "LOW", "'", "''", "'A'", "\"", "0FFFFH", "65536", "-1", "0x", "1010B",
    "17Q", ";", "\t", " ", "\n", "\r", ":", "PORT", "PAUSE", "MARK", "DSUB", "JK", "EQ", "(((((", ")))))",
    "9999999999", "0", "@", "?", ".", "\x80", "\xC3\xA9", "\x00",
};

std::string ReadFixture(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Damaged(std::string s, std::mt19937& rng, int edits) {
  for (int k = 0; k < edits && !s.empty(); ++k) {
    const std::size_t at = rng() % s.size();
    switch (rng() % 3) {
      case 0: s[at] = static_cast<char>(rng()); break;
      case 1: s.erase(at, 1 + rng() % 8); break;
      default: s.insert(at, 1, static_cast<char>(rng() % 128)); break;
    }
  }
  return s;
}

TEST(AsmFuzz, RandomBytesAndTokenSoup) {
  std::mt19937 rng(1980);
  for (int round = 0; round < 3000; ++round) {
    std::string source;
    if (round % 3 == 0) {
      const std::size_t n = rng() % 300;
      for (std::size_t i = 0; i < n; ++i) source += static_cast<char>(rng());
    } else {
      const std::size_t n = rng() % 60;
      for (std::size_t i = 0; i < n; ++i) {
        source += kVocabulary[rng() % std::size(kVocabulary)];
        if (rng() % 3 == 0) source += ' ';
      }
    }
    CheckAssembly(source, round % 2 ? CpuModel::kKit : CpuModel::kIntel8085);
  }
  // Deep nesting and long lines are refused, not recursed into.
  CheckAssembly("\tDB " + std::string(100000, '(') + "1" + std::string(100000, ')'), CpuModel::kKit);
  CheckAssembly("\tDB " + std::string(100000, '-') + "1", CpuModel::kKit);
  CheckAssembly("\tDB NOT" + std::string(100000, ' ') + "1", CpuModel::kKit);
  std::string chain = "\tDW 1";
  for (int i = 0; i < 20000; ++i) chain += "+1";
  CheckAssembly(chain, CpuModel::kKit);
  std::string equs;
  for (int i = 0; i < 2000; ++i) equs += "S" + std::to_string(i) + " EQU S" + std::to_string(i + 1) + "+1\n";
  CheckAssembly(equs + "S2000 EQU 1\n\tDW S0\n", CpuModel::kKit);
}

TEST(AsmFuzz, DamagedDiagnosticSource) {
  const std::string source = ReadFixture(KIT85_FIXTURES "/tst8080/TST8080.ASM");
  ASSERT_FALSE(source.empty());
  std::mt19937 rng(2012);
  for (int round = 0; round < 40; ++round) {
    CheckAssembly(Damaged(source, rng, 1 + static_cast<int>(rng() % 40)), CpuModel::kIntel8085);
  }
}

TEST(AsmFuzz, DamagedHexAndRandomDisassembly) {
  std::mt19937 rng(85);
  std::vector<uint8_t> bytes(300);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  const std::string hex = asm85::WriteIntelHex({asm85::Segment{0xFF00, bytes}}, 0x1234);
  for (int round = 0; round < 2000; ++round) {
    const asm85::HexParse p = asm85::ParseIntelHex(Damaged(hex, rng, 1 + static_cast<int>(rng() % 6)));
    if (!p.ok()) {
      ASSERT_GE(p.error.line, 1);
      ASSERT_FALSE(p.error.message.empty());
      continue;
    }
    for (const auto& s : p.image->segments) ASSERT_LE(s.address + s.bytes.size(), 0x10000u);
  }
  const asm85::ByteReader read = [&bytes](uint16_t a) { return bytes[a % bytes.size()]; };
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    EXPECT_FALSE(asm85::DisassembleRange(0xFF00, 0xFFFF, read, model).empty());
  }
}

}  // namespace

// The disassembler: its texts, and the round trip through the assembler
// for every opcode byte and for random memory, in both models.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/disassembler.h"

namespace {

asm85::ByteReader Reader(const std::vector<uint8_t>& bytes, uint16_t at = 0) {
  return [&bytes, at](uint16_t a) -> uint8_t {
    const uint16_t i = static_cast<uint16_t>(a - at);
    return i < bytes.size() ? bytes[i] : 0;
  };
}

std::string Errors(const asm85::Assembly& a) {
  std::string out;
  for (const auto& e : a.errors) out += std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + e.message + "\n";
  return out;
}

struct TextCase {
  std::vector<uint8_t> bytes;
  const char* text;
  CpuModel model = CpuModel::kKit;
};

TEST(Disassembler, WritesTheTableMnemonicsWithHexOperands) {
  const CpuModel k8085 = CpuModel::kIntel8085;
  const TextCase cases[] = {
      {{0x3E, 0x05}, "MVI A,05H"},
      {{0xC3, 0x00, 0x20}, "JMP 2000H"},
      {{0x21, 0x00, 0xFF}, "LXI H,0FF00H"},
      {{0x06, 0xAB}, "MVI B,0ABH"},
      {{0x31, 0x34, 0x12}, "LXI SP,1234H"},
      {{0xF5}, "PUSH PSW"},
      {{0x7E}, "MOV A,M"},
      {{0x34}, "INR M"},
      {{0xCF}, "RST 1"},
      {{0xD3, 0x18}, "OUT 18H"},
      {{0xDB, 0xF0}, "IN 0F0H"},
      {{0x00}, "NOP"},
      {{0x10}, "DB 10H"},
      {{0xCB}, "DB 0CBH"},
      {{0x08, 0x05, 0xAA}, "PORT 05H,0AAH"},
      {{0xED, 0x03}, "PAUSE 03H"},
      {{0xFD}, "MARK"},
      {{0x10}, "ARHL", k8085},
      {{0x08}, "DSUB", k8085},
      {{0x28, 0x07}, "LDHI 07H", k8085},
      {{0xDD, 0x34, 0x12}, "JNK 1234H", k8085},
      {{0xFD, 0x00, 0xA0}, "JK 0A000H", k8085},
      {{0xED}, "LHLX", k8085},
  };
  for (const TextCase& c : cases) {
    const asm85::Decoded d = asm85::Disassemble(0, Reader(c.bytes), c.model);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.length, std::string(c.text).rfind("DB ", 0) == 0 ? 1 : static_cast<int>(c.bytes.size())) << c.text;
  }
  // Operands past FFFFh come from 0000h on.
  std::array<uint8_t, 0x10000> memory{};
  memory[0xFFFF] = 0xC3;
  memory[0x0000] = 0x34;
  memory[0x0001] = 0x12;
  EXPECT_EQ(asm85::Disassemble(0xFFFF, [&memory](uint16_t a) { return memory[a]; }).text, "JMP 1234H");
}

TEST(Disassembler, RangeListingCutsAnInstructionAtTheEnd) {
  const std::vector<uint8_t> bytes = {0x3E, 0x05, 0x10, 0xC3, 0x00};
  EXPECT_EQ(asm85::DisassembleRange(0x2000, 0x2004, Reader(bytes, 0x2000)),
            "2000  3E 05     MVI A,05H\n"
            "2002  10        DB 10H\n"
            "2003  C3        DB 0C3H\n"
            "2004  00        NOP\n");
  EXPECT_EQ(asm85::DisassembleRange(0x2000, 0x2001, Reader(bytes, 0x2000), CpuModel::kKit, true),
            "\tORG 2000H\n\tMVI A,05H\n");
}

// Every opcode byte, with operand bytes 34h 12h, decodes to a text that
// assembles back to the same bytes.
TEST(Disassembler, EveryOpcodeReassemblesToItsBytes) {
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    for (int code = 0; code < 256; ++code) {
      const std::vector<uint8_t> bytes = {static_cast<uint8_t>(code), 0x34, 0x12};
      const asm85::Decoded d = asm85::Disassemble(0x0100, Reader(bytes, 0x0100), model);
      const asm85::Assembly a = asm85::Assemble("\tORG 100H\n\t" + d.text + "\n", model);
      ASSERT_TRUE(a.ok()) << d.text << "\n" << Errors(a);
      ASSERT_EQ(a.segments.size(), 1u);
      const std::vector<uint8_t> want(bytes.begin(), bytes.begin() + d.length);
      EXPECT_EQ(a.segments[0].bytes, want) << d.text;
      EXPECT_EQ(d.instruction, OpcodeTable(model)[code].defined) << d.text;
    }
  }
}

// Random memory as source (--source) assembles to the same memory.
TEST(Disassembler, RandomMemoryRoundTrips) {
  std::mt19937 rng(8085);
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    for (int round = 0; round < 8; ++round) {
      const uint16_t from = round == 7 ? 0xF000 : static_cast<uint16_t>(rng() & 0xFFF0);
      const uint16_t to = round == 7 ? 0xFFFF : static_cast<uint16_t>(from + 1 + rng() % 2048);
      std::vector<uint8_t> bytes(static_cast<std::size_t>(to - from) + 1);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      const std::string source = asm85::DisassembleRange(from, to, Reader(bytes, from), model, true);
      const asm85::Assembly a = asm85::Assemble(source, model);
      ASSERT_TRUE(a.ok()) << Errors(a);
      ASSERT_EQ(a.segments.size(), 1u);
      EXPECT_EQ(a.segments[0].address, from);
      EXPECT_EQ(a.segments[0].bytes, bytes) << "round " << round;
    }
  }
}

}  // namespace

// The published Microcosm 8080/8085 diagnostic (tests/fixtures/tst8080):
// its source assembles to the bytes of its published binary.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "asm/assembler.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AsmTst8080, SourceAssemblesToThePublishedBinary) {
  const std::string source = ReadFile(KIT85_FIXTURES "/tst8080/TST8080.ASM");
  const std::string com = ReadFile(KIT85_FIXTURES "/tst8080/TST8080.COM");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(com.size(), 1536u);
  for (CpuModel model : {CpuModel::kKit, CpuModel::kIntel8085}) {
    const asm85::Assembly a = asm85::Assemble(source, model);
    for (const auto& e : a.errors) ADD_FAILURE() << e.line << ":" << e.col << ": " << e.message;
    ASSERT_TRUE(a.ok());
    uint16_t origin = 0;
    const std::vector<uint8_t> image = asm85::BinaryImage(a, &origin);
    EXPECT_EQ(origin, 0x0100);
    ASSERT_LE(image.size(), com.size());
    for (std::size_t i = 0; i < com.size(); ++i) {
      const uint8_t want = static_cast<uint8_t>(com[i]);
      // Past the program: the binary's zeros over DS storage and the last record.
      const uint8_t got = i < image.size() ? image[i] : 0;
      ASSERT_EQ(got, want) << "at " << std::hex << (0x100 + i);
    }
    EXPECT_FALSE(a.start.has_value());
  }
}

}  // namespace

// Intel HEX: what the reader takes, each fault it refuses with its line,
// and what the writer writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/intel_hex.h"
#include "asm/limits.h"

namespace {

// One record with its checksum.
std::string Rec(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                            static_cast<uint8_t>(address), type};
  b.insert(b.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string out = ":";
  char hex[3];
  for (uint8_t v : b) {
    std::snprintf(hex, sizeof hex, "%02X", v);
    out += hex;
    sum += v;
  }
  std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(-sum));
  return out + hex + "\n";
}

const std::string kEof = ":00000001FF\n";

TEST(IntelHex, ReadsDataStartAndExtendedRecords) {
  const std::string text = Rec(0, 0x2000, {0x3E, 0x05}) + Rec(0, 0x2002, {0x76}) + "\n" + Rec(0, 0x3000, {0xAA}) +
                           Rec(5, 0, {0, 0, 0x20, 0x00}) + kEof + "garbage after the end\n";
  const asm85::HexParse p = asm85::ParseIntelHex(text);
  ASSERT_TRUE(p.ok()) << p.error.line << ": " << p.error.message;
  ASSERT_EQ(p.image->segments.size(), 2u);
  EXPECT_EQ(p.image->segments[0].address, 0x2000);
  EXPECT_EQ(p.image->segments[0].bytes, (std::vector<uint8_t>{0x3E, 0x05, 0x76}));
  EXPECT_EQ(p.image->segments[1].address, 0x3000);
  EXPECT_EQ(p.image->start, std::optional<uint16_t>(0x2000));

  // Type 03 (CS:IP), lowercase digits, CR LF, an extended address of 0,
  // a file without an end record.
  const asm85::HexParse q = asm85::ParseIntelHex(":0400000300000100F8\r\n" + Rec(4, 0, {0, 0}) + ":01100000aa45\r\n");
  ASSERT_TRUE(q.ok()) << q.error.message;
  EXPECT_FALSE(q.image->ended);
  EXPECT_EQ(q.image->lines, 3);
  EXPECT_TRUE(p.image->ended);
  EXPECT_EQ(q.image->start, std::optional<uint16_t>(0x0100));
  EXPECT_EQ(q.image->segments[0].address, 0x1000);
  EXPECT_EQ(q.image->segments[0].bytes, (std::vector<uint8_t>{0xAA}));
}

struct FaultCase {
  std::string text;
  int line;
  const char* message;
};

TEST(IntelHex, EachFaultIsAClearErrorWithItsLine) {
  const std::string good = Rec(0, 0x2000, {1, 2});
  const FaultCase cases[] = {
      {good + ":0220000001020A\n", 2, "bad checksum 0Ah, expected DBh"},
      {good + Rec(6, 0, {}), 2, "bad record type 06h: expected 00 to 05"},
      {":022000000102D\n", 1, "odd number of hexadecimal digits (13)"},
      {":0220000001G2DB\n", 1, "'G' at column 12 is not a hexadecimal digit"},
      {Rec(0, 0xFFFF, {1, 2}), 1, "address past FFFFh: 2 bytes from FFFFh"},
      {Rec(4, 0, {0, 1}) + Rec(0, 0, {1}), 2, "address past FFFFh: 1 bytes from 65536"},
      {Rec(2, 0, {0x10, 0}) + Rec(0, 0, {1}), 2, "address past FFFFh"},
      {Rec(5, 0, {0, 1, 0, 0}), 1, "start address past FFFFh"},
      {"2000 3E 05\n", 1, "a record starts with ':'"},
      {":0000\n", 1, "record too short"},
      {":032000000102D8\n", 1, "says 3 data bytes, the line holds 2"},
      {Rec(1, 0, {1}), 1, "an end-of-file record (type 01) has no data"},
      {Rec(4, 0, {1}), 1, "an extended address record (type 04) has 2 data bytes"},
      {":01200000\x1B" "EA1\n", 1, "'\\x1B' at column 10 is not a hexadecimal digit"},
      {std::string(asm85::kMaxHexBytes + 1, '\n'), 0, "more than the 16 MiB that a HEX file may hold"},
  };
  for (const FaultCase& c : cases) {
    const asm85::HexParse p = asm85::ParseIntelHex(c.text);
    ASSERT_FALSE(p.ok()) << c.text;
    EXPECT_EQ(p.error.line, c.line) << c.text;
    EXPECT_NE(p.error.message.find(c.message), std::string::npos) << c.text << " gave " << p.error.message;
  }
}

TEST(IntelHex, WritesSixteenBytesARecordAndTheStart) {
  std::vector<uint8_t> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  const std::string text = asm85::WriteIntelHex({asm85::Segment{0x2000, bytes}, asm85::Segment{0x3000, {0x76}}}, 0x2000);
  EXPECT_EQ(text,
            ":10200000000102030405060708090A0B0C0D0E0F58\n"
            ":042010001011121386\n"
            ":013000007659\n"
            ":0400000500002000D7\n"
            ":00000001FF\n");
  const asm85::HexParse p = asm85::ParseIntelHex(text);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.image->segments[0].bytes, bytes);
  EXPECT_EQ(p.image->start, std::optional<uint16_t>(0x2000));

  // A range of memory up to FFFFh, read through a reader.
  const std::string top = asm85::WriteIntelHex(0xFFFE, 0xFFFF, [](uint16_t a) { return static_cast<uint8_t>(a); });
  EXPECT_EQ(top, ":02FFFE00FEFF04\n:00000001FF\n");
  EXPECT_EQ(asm85::WriteIntelHex({}, std::nullopt), kEof);
}

}  // namespace

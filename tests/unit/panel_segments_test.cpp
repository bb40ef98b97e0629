// The segments the panel lights: port 18h's wiring, byte by byte through
// the kit's output buffer, and the digit font of the panel's own texts.
#include <gtest/gtest.h>

#include <string>

#include "kit_fixture.h"
#include "panel/segments.h"

namespace {

// A mask from segment letters, a to g.
uint8_t Lit(const std::string& segments) {
  uint8_t m = 0;
  for (char c : segments) m |= static_cast<uint8_t>(1u << (c - 'a'));
  return m;
}

// The board: port 18h bit 7 drives segment a, bit 6 b, ... bit 1 g; bit 0
// drives nothing, and a 0 lights its segment.
constexpr const char* kWiring = "abcdefg";

TEST(PanelSegments, EveryPortByteLightsTheSegmentsOfItsZeroBitsThroughTheKit) {
  Kit kit;
  for (int byte = 0; byte < 256; ++byte) {
    std::string lit;
    for (int bit = 7; bit >= 1; --bit)
      if (((byte >> bit) & 1) == 0) lit += kWiring[7 - bit];
    const uint8_t want = Lit(lit);
    EXPECT_EQ(panel::PortSegments(static_cast<uint8_t>(byte)), want) << "byte " << byte;
    // The program's way: clear with 00h to port 19h, then the byte to every
    // position of the buffer.
    kit.display().setcont("00");
    for (int i = 0; i < 8; ++i) kit.display().setdat(Hexconverter::Tohexadecimal(byte));
    kit.Frames(1);
    for (int d = 0; d < 6; ++d) ASSERT_EQ(kit.display().Segments()[d], want) << "byte " << byte << " digit " << d;
  }
}

TEST(PanelSegments, TheCodesOfTheHexDigitsOnPort18h) {
  const struct {
    uint8_t byte;
    const char* segments;
  } cases[] = {
      {0x03, "abcdef"}, {0x9F, "bc"},    {0x25, "abdeg"},  {0x0D, "abcdg"}, {0x99, "bcfg"},
      {0x49, "acdfg"},  {0x41, "acdefg"}, {0x1F, "abc"},   {0x01, "abcdefg"}, {0x09, "abcdfg"},
      {0x11, "abcefg"}, {0xC1, "cdefg"},  {0x63, "adef"},  {0x85, "bcdeg"},  {0x61, "adefg"},
      {0x71, "aefg"},   {0xFD, "g"},      {0xFF, ""},      {0xFE, ""},       {0x00, "abcdefg"},
  };
  for (const auto& c : cases) EXPECT_EQ(panel::PortSegments(c.byte), Lit(c.segments)) << int(c.byte);
}

TEST(PanelSegments, TheDigitFontDrawsThePanelsTexts) {
  Kit kit;
  const struct {
    const char* press;
    const char* segments[6];
  } cases[] = {
      {"Reset", {"abcdef", "abcdef", "abcdef", "abcdef", "abcdef", "abcdef"}},        // 0000 00
      {"Relocate", {"g", "g", "g", "g", "g", "g"}},                                   // ---- --
      {"SingleStepGo", {"bcde", "abcdef", "adef", "acefg", "adefg", "eg"}},           // JOCKER
      {"stopSinglestep", {"abcdefg", "abcdef", "abcdefg", "acdfg", "adef", "ceg"}},  // 8085 CN
  };
  for (const auto& c : cases) {
    kit.Press(c.press);
    kit.Frames(1);
    for (int d = 0; d < 6; ++d) EXPECT_EQ(kit.display().Segments()[d], Lit(c.segments[d])) << c.press << " digit " << d;
  }
  EXPECT_EQ(panel::DigitFontSegments('x'), 0) << "a character the font has no glyph for is unlit";
}

}  // namespace

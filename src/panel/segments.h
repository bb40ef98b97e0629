// The six digits as lit segments. A segment mask has bit 0 for segment a
// (top), then b (top right), c (bottom right), d (bottom), e (bottom left),
// f (top left) and g (middle) in bits 1 to 6; bit 7 is the decimal point.
//
// The board's wiring of output port 18h, as one line:
//   port 18h bit 7 6 5 4 3 2 1 0  ->  segment a b c d e f g (none), a 0 lights it
// so 03h (bits 7..2 low) lights a to f, an "0"; FFh lights nothing.
#pragma once

#include <cstdint>

namespace panel {

constexpr uint8_t kDecimalPoint = 0x80;

// The segments that a byte written to port 18h lights.
constexpr uint8_t PortSegments(uint8_t byte) {
  uint8_t mask = 0;
  for (int s = 0; s < 7; ++s)
    if (((byte >> (7 - s)) & 1) == 0) mask |= static_cast<uint8_t>(1u << s);
  return mask;
}

// The digit font: the segments that draw a character of the panel's own
// texts (the hex digits, Err-, JOCKER, 8085, CN, E, ----, and a few more
// letters that read well on seven segments); 0 for anything else.
uint8_t DigitFontSegments(char ch);

}  // namespace panel

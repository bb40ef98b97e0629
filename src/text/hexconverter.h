// Hexadecimal text: the kit keeps every register, memory byte, address and
// port value as text of uppercase hexadecimal digits. This is the one place
// where such text becomes an integer and back, and where it is widened to
// the fixed widths of two and four characters.
//
// Only "0"-"9" and "A"-"F" are digits. Any other character (a lowercase
// letter, a blank, a dash) counts as the digit 0 but keeps its place, so
// "1G" is 10h and "5 " is 50h. The formatters look at the length only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/error_display.h"

struct Hexconverter {
  // Uppercase hex without leading zeros; a negative value is "-" and the
  // digits of its magnitude (-26 gives "-1A").
  static std::string Tohexadecimal(int32_t integ);
  // The exact value of the digits; 2^31 or more gives 2147483647.
  static int32_t Tointeger(std::string_view hexd);
  // Two characters: "5" gives "05", two stay, "" gives "00"; three or more
  // show error 04 and give "00".
  static std::string hexformatter(std::string_view hexdt, ErrorDisplay& errors);
  // Two characters without any message: lengths other than 1 and 2 give "00".
  static std::string hexformatter2d(std::string_view hexdt);
  // Four characters: one to three get leading zeros, other lengths than 4
  // give "0000".
  static std::string hexformatter4d(std::string_view hexdt);
  static std::string Tohexadecimal4D(int32_t integ);

  // The digit value of one character (0 for a character that is no digit).
  static int equiNum(char cha) { return kDigits[static_cast<unsigned char>(cha)] & 15; }
  static char equichar(int n) { return "0123456789ABCDEF"[n & 15]; }
  static bool IsHexDigit(char c) { return kDigits[static_cast<unsigned char>(c)] < 16; }
  // The digit value of one character, or -1 for a character that is no
  // digit.
  static int DigitOf(char c) {
    const uint8_t d = kDigits[static_cast<unsigned char>(c)];
    return d < 16 ? d : -1;
  }
  // The byte of two characters that are both digits, or -1.
  static int ByteOf(char hi, char lo) {
    const unsigned h = kDigits[static_cast<unsigned char>(hi)], l = kDigits[static_cast<unsigned char>(lo)];
    return (h | l) < 16 ? static_cast<int>(h << 4 | l) : -1;
  }
  // Two characters given as one word (the first in the low byte): their
  // value with every character that is no digit counting as 0 (bits 0-7),
  // and kNotDigits when either is no digit. One look-up, for the kit
  // model's every operand and address.
  static constexpr uint16_t kNotDigits = 0x100;
  static uint16_t PairOf(uint16_t chars) { return pairs_[chars]; }

  // The two digits of a byte value, 0 to 255, as one word (the high
  // digit in the low byte, as the text reads).
  static uint16_t DigitPair(int v) {
    return static_cast<uint16_t>(static_cast<unsigned char>(equichar(v >> 4)) |
                                 static_cast<unsigned char>(equichar(v)) << 8);
  }

 private:
  // Filled when the program starts (hexconverter.cpp), so that the page
  // carries no copy of it; nothing reads it before main.
  static uint16_t pairs_[0x10000];
  static const bool pairsFilled_;
  static bool FillPairs();
  // Per character: its digit value, or 16 for a character that is no digit.
  static constexpr std::array<uint8_t, 256> kDigits = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      t[c] = c >= '0' && c <= '9' ? static_cast<uint8_t>(c - '0')
             : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                                    : uint8_t{16};
    }
    return t;
  }();
};

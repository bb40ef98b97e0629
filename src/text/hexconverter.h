// Hexadecimal text: the kit keeps every register, memory byte, address and
// port value as text of uppercase hexadecimal digits. This is the one place
// where such text becomes an integer and back, and where it is widened to
// the fixed widths of two and four characters.
//
// Only "0"-"9" and "A"-"F" are digits. Any other character (a lowercase
// letter, a blank, a dash) counts as the digit 0 but keeps its place, so
// "1G" is 10h and "5 " is 50h. The formatters look at the length only.
#pragma once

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
  static int equiNum(char cha) {
    if (cha >= 'A' && cha <= 'F') return cha - 'A' + 10;
    if (cha < '0' || cha > '9') return 0;
    return cha - '0';
  }
  static char equichar(int n) { return "0123456789ABCDEF"[n & 15]; }
  static bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
};

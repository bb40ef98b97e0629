// Bit text: "0" and "1" characters, most significant bit first, so that in
// an eight-character text position 0 is bit 7. The logical operations work
// on byte texts and set the processor's flags by the kit's own rules: Sign
// and Car are cleared, Zero and Par follow the eight-bit result, and AxCy
// is 1 after AND and 0 after OR and XOR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/hexconverter.h"

// The five flags of the processor, each 0 or 1.
struct FlagBits {
  int32_t Sign = 0;
  int32_t Zero = 0;
  int32_t AxCy = 0;
  int32_t Par = 0;
  int32_t Car = 0;
};

struct BinConvert {
  // Binary without leading zeros; a negative value is "-" and the bits of
  // its magnitude (-26 gives "-11010").
  static std::string convToBin(int32_t num);
  // At least eight characters. Longer texts keep every bit, unless
  // islength8 keeps only the low eight; showerror (without islength8)
  // shows error 05 for a value of more than eight bits.
  static std::string ToBin(int32_t num, bool islength8, bool showerror, ErrorDisplay* errors = nullptr);
  // The exact value of the bits ("1" is a one, anything else a zero);
  // 2^31 or more gives 2147483647.
  static int32_t Tointeger(std::string_view bin);
  // 1 when the number of one bits (over every bit of the value's
  // magnitude) is even.
  static int32_t findparity(int32_t no) {
    const uint32_t m = no < 0 ? 0u - static_cast<uint32_t>(no) : static_cast<uint32_t>(no);
    return __builtin_parity(m) == 0 ? 1 : 0;
  }

  // AND gives the eight result bits; OR and XOR give hex text, short form.
  static std::string AND(std::string_view s1, std::string_view s2, FlagBits& flags);
  static std::string OR(std::string_view s1, std::string_view s2, FlagBits& flags);
  static std::string XOR(std::string_view s1, std::string_view s2, FlagBits& flags);
  // The same operations on byte values (the low eight bits of each text's
  // value), with the same flags.
  static uint32_t AndBytes(uint32_t a, uint32_t b, FlagBits& flags) { return LogicFlags(a & b, 1, flags); }
  static uint32_t OrBytes(uint32_t a, uint32_t b, FlagBits& flags) { return LogicFlags(a | b, 0, flags); }
  static uint32_t XorBytes(uint32_t a, uint32_t b, FlagBits& flags) { return LogicFlags(a ^ b, 0, flags); }
  static std::string complement(std::string_view bin);

  // The eight bits of a byte value, position 0 = bit 7.
  static std::string Bits8(uint32_t v);

 private:
  static uint32_t LogicFlags(uint32_t v, int32_t axcy, FlagBits& flags) {
    flags.Zero = v == 0 ? 1 : 0;
    flags.Par = __builtin_parity(v) == 0 ? 1 : 0;
    flags.Sign = 0;
    flags.Car = 0;
    flags.AxCy = axcy;
    return v;
  }
};

#include "text/hexconverter.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

static_assert(std::endian::native == std::endian::little, "two digits are written as one word");

constexpr uint64_t kSaturated = std::numeric_limits<int32_t>::max();

// The digits of a magnitude in base 16, most significant first.
std::string MagnitudeHex(uint64_t v) {
  char buf[20];
  int n = 0;
  do {
    buf[n++] = Hexconverter::equichar(static_cast<int>(v & 15));
    v >>= 4;
  } while (v != 0);
  std::string out;
  out.reserve(n + 1);
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

}  // namespace

uint16_t Hexconverter::pairs_[0x10000];

bool Hexconverter::FillPairs() {
  for (uint32_t w = 0; w < 0x10000; ++w) {
    const char c0 = static_cast<char>(w & 0xFF), c1 = static_cast<char>(w >> 8);
    const bool digits = IsHexDigit(c0) && IsHexDigit(c1);
    pairs_[w] = static_cast<uint16_t>(equiNum(c0) << 4 | equiNum(c1) | (digits ? 0 : kNotDigits));
  }
  return true;
}

const bool Hexconverter::pairsFilled_ = FillPairs();

std::string Hexconverter::Tohexadecimal(int32_t integ) {
  // Bytes are by far the most frequent: one or two digits.
  if (integ >= 0 && integ < 16) return std::string(1, equichar(integ));
  if (integ >= 16 && integ < 256) {
    const uint16_t pair = static_cast<uint16_t>(static_cast<unsigned char>(equichar(integ >> 4)) |
                                                static_cast<unsigned char>(equichar(integ)) << 8);
    char text[2];
    std::memcpy(text, &pair, 2);
    return std::string(text, 2);
  }
  if (integ >= 0) return MagnitudeHex(static_cast<uint64_t>(integ));
  return "-" + MagnitudeHex(static_cast<uint64_t>(-static_cast<int64_t>(integ)));
}

int32_t Hexconverter::Tointeger(std::string_view hexd) {
  uint64_t r = 0;
  for (char c : hexd) {
    r = r * 16 + static_cast<uint64_t>(equiNum(c));
    if (r > kSaturated) return static_cast<int32_t>(kSaturated);
  }
  return static_cast<int32_t>(r);
}

std::string Hexconverter::hexformatter(std::string_view hexdt, ErrorDisplay& errors) {
  if (hexdt.size() >= 3) {
    errors.DisError("04");
    return "00";
  }
  return hexformatter2d(hexdt);
}

std::string Hexconverter::hexformatter2d(std::string_view hexdt) {
  switch (hexdt.size()) {
    case 1: {
      std::string out = "0";
      out += hexdt;
      return out;
    }
    case 2:
      return std::string(hexdt);
    default:
      return "00";
  }
}

std::string Hexconverter::hexformatter4d(std::string_view hexdt) {
  const std::size_t n = hexdt.size();
  if (n == 0 || n > 4) return "0000";
  std::string out(4 - n, '0');
  out += hexdt;
  return out;
}

std::string Hexconverter::Tohexadecimal4D(int32_t integ) { return hexformatter4d(Tohexadecimal(integ)); }

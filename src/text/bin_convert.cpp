#include "text/bin_convert.h"

#include <bit>
#include <limits>

namespace {

std::string MagnitudeBin(uint64_t v, std::size_t minWidth) {
  char buf[70];
  std::size_t n = 0;
  do {
    buf[n++] = static_cast<char>('0' + (v & 1));
    v >>= 1;
  } while (v != 0);
  while (n < minWidth) buf[n++] = '0';
  std::string out;
  out.reserve(n + 1);
  while (n > 0) out.push_back(buf[--n]);
  return out;
}

uint64_t Magnitude(int32_t v) { return v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v); }

uint32_t ByteOf(std::string_view s) { return static_cast<uint32_t>(Hexconverter::Tointeger(s)) & 0xFF; }

}  // namespace

std::string BinConvert::convToBin(int32_t num) {
  if (num >= 0) return MagnitudeBin(static_cast<uint64_t>(num), 1);
  return "-" + MagnitudeBin(Magnitude(num), 1);
}

std::string BinConvert::ToBin(int32_t num, bool islength8, bool showerror, ErrorDisplay* errors) {
  const uint64_t mag = Magnitude(num);
  std::string bits;
  if (islength8) {
    bits = MagnitudeBin(mag & 0xFF, 8);
  } else {
    bits = MagnitudeBin(mag, 8);
    if (bits.size() > 8 && showerror && errors != nullptr) errors->DisError("05");
  }
  if (num < 0) bits.insert(bits.begin(), '-');
  return bits;
}

std::string BinConvert::Bits8(uint32_t v) { return MagnitudeBin(v & 0xFF, 8); }

int32_t BinConvert::Tointeger(std::string_view bin) {
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  uint64_t r = 0;
  for (char c : bin) {
    r = r * 2 + (c == '1' ? 1 : 0);
    if (r > kMax) return static_cast<int32_t>(kMax);
  }
  return static_cast<int32_t>(r);
}


std::string BinConvert::AND(std::string_view s1, std::string_view s2, FlagBits& flags) {
  return Bits8(AndBytes(ByteOf(s1), ByteOf(s2), flags));
}

std::string BinConvert::OR(std::string_view s1, std::string_view s2, FlagBits& flags) {
  return Hexconverter::Tohexadecimal(static_cast<int32_t>(OrBytes(ByteOf(s1), ByteOf(s2), flags)));
}

std::string BinConvert::XOR(std::string_view s1, std::string_view s2, FlagBits& flags) {
  return Hexconverter::Tohexadecimal(static_cast<int32_t>(XorBytes(ByteOf(s1), ByteOf(s2), flags)));
}

std::string BinConvert::complement(std::string_view bin) {
  std::string out(bin.size(), '1');
  for (std::size_t i = 0; i < bin.size(); ++i)
    if (bin[i] == '1') out[i] = '0';
  return out;
}

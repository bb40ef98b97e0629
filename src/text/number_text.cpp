#include "text/number_text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace numtext {

namespace {

// The exact decimal value of a finite, positive double: its digits (no
// leading zero) and where the point goes, value = 0.digits x 10^point.
// A double is m x 2^e with m an integer below 2^53; for e < 0 that is
// m x 5^-e / 10^-e. The product is worked out in limbs of nine digits.
struct Decimal {
  std::string digits;
  int point = 0;
};

void MultiplySmall(std::vector<uint32_t>& limbs, uint32_t by) {
  uint64_t carry = 0;
  for (uint32_t& limb : limbs) {
    const uint64_t v = static_cast<uint64_t>(limb) * by + carry;
    limb = static_cast<uint32_t>(v % 1'000'000'000);
    carry = v / 1'000'000'000;
  }
  while (carry != 0) {
    limbs.push_back(static_cast<uint32_t>(carry % 1'000'000'000));
    carry /= 1'000'000'000;
  }
}

Decimal Exact(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e;
  if (biased == 0) {
    e = -1074;
  } else {
    m |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  std::vector<uint32_t> limbs;
  for (uint64_t t = m; t != 0; t /= 1'000'000'000) limbs.push_back(static_cast<uint32_t>(t % 1'000'000'000));
  // Powers in steps that keep a limb times the factor within 64 bits.
  for (int k = e; k > 0; k -= std::min(k, 31)) MultiplySmall(limbs, uint32_t{1} << std::min(k, 31));
  for (int k = -e; k > 0; k -= std::min(k, 13)) {
    uint32_t p = 1;
    for (int i = 0; i < std::min(k, 13); ++i) p *= 5;
    MultiplySmall(limbs, p);
  }
  Decimal d;
  d.digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    d.digits.append(9 - part.size(), '0');
    d.digits += part;
  }
  d.point = static_cast<int>(d.digits.size()) + (e < 0 ? e : 0);
  return d;
}

// d rounded half to even to its first `keep` digits (keep may be 0 or
// negative: nothing kept then but what a carry makes, or past the digits
// it has: nothing to round). Afterwards d.digits holds max(keep, 0)
// digits, or one more when the rounding carried (the point moves then).
void Round(Decimal& d, int keep) {
  const int n = static_cast<int>(d.digits.size());
  if (keep >= n) {
    d.digits.append(static_cast<std::size_t>(keep - n), '0');
    return;
  }
  bool up = false;
  if (keep >= 0) {
    const char next = d.digits[static_cast<std::size_t>(keep)];
    if (next > '5') {
      up = true;
    } else if (next == '5') {
      bool rest = false;
      for (std::size_t i = static_cast<std::size_t>(keep) + 1; i < d.digits.size() && !rest; ++i) rest = d.digits[i] != '0';
      const bool odd = keep > 0 && ((d.digits[static_cast<std::size_t>(keep) - 1] - '0') & 1) != 0;
      up = rest || odd;
    }
  }
  d.digits.resize(static_cast<std::size_t>(std::max(keep, 0)));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
  if (i >= 0) {
    ++d.digits[static_cast<std::size_t>(i)];
  } else {
    // All nines, or nothing kept: the value reaches the next power of ten.
    d.digits.insert(d.digits.begin(), '1');
    ++d.point;
  }
}

// The fixed form of d (already rounded to `decimals` places, so that its
// digits end there).
std::string Fixed(const Decimal& d, int decimals) {
  std::string out;
  const int n = static_cast<int>(d.digits.size());
  if (d.point <= 0) {
    out = "0";
  } else {
    out.assign(d.digits, 0, static_cast<std::size_t>(std::min(d.point, n)));
    if (d.point > n) out.append(static_cast<std::size_t>(d.point - n), '0');
  }
  if (decimals > 0) {
    out += '.';
    for (int i = 0; i < decimals; ++i) {
      const int at = d.point + i;
      out += at >= 0 && at < n ? d.digits[static_cast<std::size_t>(at)] : '0';
    }
  }
  return out;
}

// "inf", "nan" or "" for a finite value; the sign is the caller's.
const char* NotFinite(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return "inf";
  return "";
}

}  // namespace

std::string FixedText(double v, int decimals) {
  const std::string sign = std::signbit(v) ? "-" : "";
  if (*NotFinite(v) != '\0') return sign + NotFinite(v);
  if (v == 0) return sign + Fixed(Decimal{"", 0}, decimals);
  Decimal d = Exact(std::fabs(v));
  Round(d, d.point + decimals);
  return sign + Fixed(d, decimals);
}

std::string GeneralText(double v, int precision) {
  const std::string sign = std::signbit(v) ? "-" : "";
  if (*NotFinite(v) != '\0') return sign + NotFinite(v);
  const int p = precision == 0 ? 1 : precision;
  // The exponent that the e style would show, after its rounding.
  int x = 0;
  Decimal d;
  if (v != 0) {
    d = Exact(std::fabs(v));
    Decimal e = d;
    Round(e, p);
    x = e.point - 1;
  }
  std::string out;
  if (p > x && x >= -4) {
    const int decimals = p - 1 - x;
    if (v == 0) {
      out = Fixed(Decimal{"", 0}, decimals);
    } else {
      Round(d, d.point + decimals);
      out = Fixed(d, decimals);
    }
  } else {
    Round(d, p);
    out = d.digits.substr(0, 1);
    if (p > 1) out += '.' + d.digits.substr(1, static_cast<std::size_t>(p - 1));
  }
  // No '#': the fraction's trailing zeros go, and a point left bare.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (!(p > x && x >= -4)) {
    const int shown = d.point - 1;
    out += shown < 0 ? "e-" : "e+";
    const std::string digits = std::to_string(shown < 0 ? -shown : shown);
    if (digits.size() < 2) out += '0';
    out += digits;
  }
  return sign + out;
}

std::string HexText(uint32_t v, int width, bool upper) {
  const char* const digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0 && v != 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
  return out;
}

void AppendUnicodeEscape(std::string& out, unsigned c) {
  out += "\\u";
  out += HexText(c, 4, false);
}

}  // namespace numtext

// The arithmetic, flag and stack primitives that the instructions call.
//
// The flag rules are the kit's own model, not the 8085's, and the user sees
// them on the register panel and in the trace:
// - Add: Sign is the sign of the unreduced sum (so 0 for byte operands),
//   Zero and Par look at the unreduced sum: FFh + 01h gives "00" with
//   Zero 0, Par 0 and Car 1.
// - Sub: Sign and Car are the borrow; Zero and Par look at the magnitude of
//   the difference: 05h - 06h gives "FF" with Par 0.
// - DAA never clears AxCy or Car and never touches Sign, Zero or Par.
// Results come back in the form the conversions give them, often one digit
// ("5"); only a carry or a borrow gives two characters.
#include <cassert>
#include <cstddef>

#include "kitcpu/kit_model.h"

namespace {

// The low digit of a value as the kit takes it: small values as they are,
// others modulo 16; for the byte values the instructions pass (never
// negative), the low four bits.
int32_t LowDigit(int32_t x) {
  assert(x >= 0);
  return x & 15;
}

// Leading zeros up to four characters: each "0" is appended and then
// brought to the front.
std::string Widen4(std::string t) {
  while (t.size() < 4) {
    t += '0';
    t = KitModel::anticlockstring(t);
  }
  return t;
}

// The text form of a sum or difference out of a byte's reach, which the
// instructions never make (with a carry, its second and third
// characters): kept apart so that the common path stays short.
[[gnu::cold, gnu::noinline]] ShortText LongText(int32_t v, int32_t car) {
  std::string t = Hexconverter::Tohexadecimal(v);
  if (car == 1) return t.substr(1, 2);
  return t;
}

// The rules of Add and Sub at length, for any values: the result tables
// below are filled from them, and values that are not bytes take them.
[[gnu::noinline]] ShortText AddAnyValues(FlagBits& f, int32_t op1, int32_t op2, int32_t icar) {
  const int32_t sum = op1 + op2 + icar;
  f.Car = sum >= 256 ? 1 : 0;
  f.Sign = sum < 0 ? 1 : 0;
  f.Zero = sum == 0 ? 1 : 0;
  f.AxCy = LowDigit(op1) + LowDigit(op2) + icar >= 16 ? 1 : 0;
  f.Par = BinConvert::findparity(sum);
  // With a carry, the second and third characters of the three-digit sum:
  // the low byte.
  if (sum >= 0 && sum < 256) return KitModel::ByteText(sum);
  if (sum >= 256 && sum < 0x1000) return KitModel::TwoDigits(sum & 0xFF);
  return LongText(sum, f.Car);
}

[[gnu::noinline]] ShortText SubAnyValues(FlagBits& f, int32_t op1, int32_t op2, int32_t icar) {
  const int32_t d = op1 - op2 - icar;
  int32_t m;
  if (d < 0) {
    f.Sign = 1;
    f.Car = 1;
    m = -d;
  } else {
    f.Sign = 0;
    f.Car = 0;
    m = d;
  }
  f.Zero = m == 0 ? 1 : 0;
  f.Par = BinConvert::findparity(m);
  f.AxCy = LowDigit(op1) - icar - LowDigit(op2) < 0 ? 1 : 0;
  // With a borrow, the two's complement of the magnitude's low eight bits
  // (the bits inverted, plus one), widened to two characters: a low byte
  // of 00 gives "100", which widens to "00".
  if (f.Car == 1) return KitModel::TwoDigits((256 - (m & 0xFF)) & 0xFF);
  if (m < 256) return KitModel::ByteText(m);
  return LongText(m, 0);
}

// What a byte result sets: Sign, Zero, a place for AxCy and Par as they
// lie in FlagBits, then Car, and the result's text as a ShortText word.
struct ByteResult {
  int32_t flags[4];
  int32_t car;
  uint64_t text;
};

static_assert(offsetof(FlagBits, Sign) == 0 && offsetof(FlagBits, Zero) == 4 && offsetof(FlagBits, AxCy) == 8 &&
              offsetof(FlagBits, Par) == 12 && offsetof(FlagBits, Car) == 16);

// Every result of two byte values and a carry of 0 or 1: Add's by the sum
// (0 to 511), Sub's by the difference plus 256 (-256 to 255). AxCy depends
// on the operands' low digits, so the instructions work it out themselves.
// Filled at start-up, so that the page carries no copy.
struct ByteResults {
  ByteResult add[512];
  ByteResult sub[512];
  ByteResults() {
    const auto keep = [](ByteResult& r, const FlagBits& f, const ShortText& t) {
      r.flags[0] = f.Sign;
      r.flags[1] = f.Zero;
      r.flags[2] = 0;
      r.flags[3] = f.Par;
      r.car = f.Car;
      r.text = t.word();
    };
    for (int32_t sum = 0; sum < 512; ++sum) {
      FlagBits f;
      const int32_t op1 = sum < 256 ? sum : 255;
      const ShortText t = AddAnyValues(f, op1, sum - op1, 0);
      keep(add[sum], f, t);
    }
    for (int32_t d = -256; d < 256; ++d) {
      FlagBits f;
      const ShortText t = d >= 0 ? SubAnyValues(f, d, 0, 0) : SubAnyValues(f, 0, -d - 1, 1);
      keep(sub[d + 256], f, t);
    }
  }
};
const ByteResults kResults;

// Sets the flags of a byte result, with AxCy as given.
inline void SetFlags(FlagBits& f, const ByteResult& r, int32_t axcy) {
  std::memcpy(reinterpret_cast<char*>(&f), r.flags, sizeof r.flags);
  f.Car = r.car;
  f.AxCy = axcy;
}

inline ShortText TextOfWord(uint64_t word) {
  ShortText t;
  t.set_word(word);
  return t;
}

// Two byte values and a carry of 0 or 1: the case of every instruction.
inline bool ByteOperands(int32_t op1, int32_t op2, int32_t icar) {
  return (static_cast<uint32_t>(op1) | static_cast<uint32_t>(op2)) < 256 && static_cast<uint32_t>(icar) < 2;
}

// Add and Sub of two byte values and a carry of 0 or 1, unchecked.
inline ShortText AddBytes(FlagBits& f, int32_t op1, int32_t op2, int32_t icar) {
  const ByteResult& r = kResults.add[op1 + op2 + icar];
  SetFlags(f, r, (op1 & 15) + (op2 & 15) + icar >= 16 ? 1 : 0);
  return TextOfWord(r.text);
}

inline ShortText SubBytes(FlagBits& f, int32_t op1, int32_t op2, int32_t icar) {
  const ByteResult& r = kResults.sub[op1 - op2 - icar + 256];
  SetFlags(f, r, (op1 & 15) - icar - (op2 & 15) < 0 ? 1 : 0);
  return TextOfWord(r.text);
}

}  // namespace

ShortText KitModel::Add(int32_t op1, int32_t op2, int32_t icar) {
  if (!ByteOperands(op1, op2, icar)) [[unlikely]]
    return AddAnyValues(*this, op1, op2, icar);
  return AddBytes(*this, op1, op2, icar);
}

ShortText KitModel::Sub(int32_t op1, int32_t op2, int32_t icar) {
  if (!ByteOperands(op1, op2, icar)) [[unlikely]]
    return SubAnyValues(*this, op1, op2, icar);
  return SubBytes(*this, op1, op2, icar);
}

// The logical operations' flags but AxCy are those of an addition whose
// sum is their result (Sign and Car 0, Zero and Par of the eight bits),
// and so is their text (the short form).
ShortText KitModel::LogicResult(uint32_t v, int32_t axcy) {
  const ByteResult& r = kResults.add[v & 0xFF];
  SetFlags(*this, r, axcy);
  return TextOfWord(r.text);
}

void KitModel::DAA() {
  A = Hexconverter::hexformatter2d(A);
  int32_t hi = Hexconverter::equiNum(A[0]);
  int32_t lo = Hexconverter::equiNum(A[1]);
  if (lo > 9) {
    AxCy = 1;
    hi += 1;
    lo -= 10;
  } else if (AxCy == 1) {
    lo += 6;
  }
  if (hi > 9 || Car == 1) {
    Car = 1;
    if (hi >= 10) {
      hi -= 10;
    } else {
      hi += 6;
    }
  }
  assert(hi >= 0 && hi <= 15 && lo >= 0 && lo <= 15);
  A = Hexconverter::Tohexadecimal(hi) + Hexconverter::Tohexadecimal(lo);
}

void KitModel::DAD(std::string_view MSR, std::string_view LSR) {
  // Each register widened to two characters, the pair's four as a value.
  char pair[4];
  PairChars(MSR, LSR, pair);
  uint32_t rpWord;
  std::memcpy(&rpWord, pair, 4);
  const int32_t hl = ValueOfWord4(PairWord(H, L));
  const int32_t rp = ValueOfWord4(rpWord);
  int32_t s = hl + rp;
  if (s > 0xFFFF) {
    Car = 1;
    s -= 0x10000;
  } else {
    Car = 0;
  }
  // Four digits with leading zeros, two for each register.
  SetPair(H, L, s);
}

std::string KitModel::anticlockstring(std::string_view inp_string) {
  assert(!inp_string.empty());
  std::string out(1, inp_string.back());
  out += inp_string.substr(0, inp_string.size() - 1);
  return out;
}

std::string KitModel::INX(std::string_view hexin) {
  int64_t v = static_cast<int64_t>(ValueOf(hexin)) + 1;
  if (v >= 0x10000) v -= 0x10000;
  return Widen4(Hexconverter::Tohexadecimal(static_cast<int32_t>(v)));
}

std::string KitModel::DCX(std::string_view hexin) {
  int64_t v = static_cast<int64_t>(ValueOf(hexin)) - 1;
  if (v < 0) v += 0x10000;
  if (v >= 0x10000) v -= 0x10000;
  return Widen4(Hexconverter::Tohexadecimal(static_cast<int32_t>(v)));
}

void KitModel::PUSHST(std::string_view element) { MPstack.emplace_back(element); }

std::string KitModel::POPST() {
  if (MPstack.empty()) return "0000";
  std::string top = std::move(MPstack.back());
  MPstack.pop_back();
  return top;
}

// The flag byte S, Z, bit 5, AC, bit 3, P, bit 1, CY. Bits 5, 3 and 1 are
// whatever the last POP PSW put there (0 from the start), where an 8085
// has them fixed.
int32_t KitModel::PSWValue() const {
  const int32_t bits[8] = {Sign, Zero, b2, AxCy, b4, Par, b6, Car};
  int32_t v = 0;
  for (int32_t b : bits) v = v * 2 + (b == 1 ? 1 : 0);
  return v;
}

std::string KitModel::GETPSW() const { return Hexconverter::Tohexadecimal(PSWValue()); }

// The eight bits of the value's low byte, bit 7 first.
void KitModel::SETPSW(std::string_view LSB) {
  const int32_t v = ValueOf(LSB) & 0xFF;
  int32_t* const fields[8] = {&Sign, &Zero, &b2, &AxCy, &b4, &Par, &b6, &Car};
  for (int i = 0; i < 8; ++i) *fields[i] = (v >> (7 - i)) & 1;
}

// The rotations work on the eight bits of the value; only Car changes.
ShortText KitModel::RLC(std::string_view hexin) {
  const int32_t v = ValueOf(hexin) & 0xFF;
  Car = (v >> 7) & 1;
  return ByteText(((v << 1) | Car) & 0xFF);
}

ShortText KitModel::RRC(std::string_view hexin) {
  const int32_t v = ValueOf(hexin) & 0xFF;
  Car = v & 1;
  return ByteText((v >> 1) | (Car << 7));
}

ShortText KitModel::RAL(std::string_view hexin) {
  const int32_t v = ValueOf(hexin) & 0xFF;
  const int32_t old = Car == 1 ? 1 : 0;
  Car = (v >> 7) & 1;
  return ByteText(((v << 1) | old) & 0xFF);
}

ShortText KitModel::RAR(std::string_view hexin) {
  const int32_t v = ValueOf(hexin) & 0xFF;
  const int32_t old = Car == 1 ? 1 : 0;
  Car = v & 1;
  return ByteText((v >> 1) | (old << 7));
}

#include "i8085/i8085.h"


namespace i8085 {

const Timing& Timings() { return kTimings; }

uint16_t Daa(uint8_t a, uint8_t f) {
  unsigned correction = 0;
  unsigned cy = f & kCY;
  if ((a & 0x0F) > 9 || (f & kAC)) correction |= 0x06;
  if (a > 0x99 || cy) {
    correction |= 0x60;
    cy = kCY;
  }
  const unsigned r = a + correction;
  const uint8_t res = static_cast<uint8_t>(r);
  unsigned nf = kSzp.v[res] | cy | ((a ^ correction ^ r) & kAC);
  const unsigned ov = ((a ^ r) & (correction ^ r) & 0x80) >> 7;
  nf |= ov << 1 | ((ov ^ (res >> 7)) << 5);
  return static_cast<uint16_t>(res << 8 | nf);
}

}  // namespace i8085

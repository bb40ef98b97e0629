#include "cpu/i8085.h"

namespace i8085 {

namespace {

// T-states of the 8085 (Intel's 8085 manual; the undocumented opcodes as
// published with them). A conditional return takes 6, or 12 when it
// returns; a conditional jump 7 or 10; a conditional call 9 or 18.
Timing MakeTimings() {
  Timing t{};
  for (int op = 0; op < 256; ++op) {
    int base = 4;
    if (op >= 0x40 && op < 0x80) {
      base = (op & 7) == 6 || (op & 0x38) == 0x30 ? 7 : 4;  // MOV with M
      if (op == 0x76) base = 5;                           // HLT
    } else if (op >= 0x80 && op < 0xC0) {
      base = (op & 7) == 6 ? 7 : 4;
    } else if (op < 0x40) {
      switch (op & 0x0F) {
        case 0x01: base = 10; break;                              // LXI
        case 0x02: case 0x0A: base = op >= 0x20 ? (op & 0x10 ? 13 : 16) : 7; break;
        case 0x03: case 0x0B: base = 6; break;                    // INX, DCX
        case 0x04: case 0x05: case 0x0C: case 0x0D: base = op == 0x34 || op == 0x35 ? 10 : 4; break;
        case 0x06: case 0x0E: base = op == 0x36 ? 10 : 7; break;  // MVI
        case 0x09: base = 10; break;                              // DAD
        default: base = 4; break;
      }
    } else {
      switch (op & 7) {
        case 0: base = 6; t.taken[op] = 12; break;   // Rcc
        case 2: base = 7; t.taken[op] = 10; break;   // Jcc
        case 4: base = 9; t.taken[op] = 18; break;   // Ccc
        case 6: base = 7; break;                     // ALU immediate
        case 7: base = 12; break;                    // RST
        case 1: base = (op & 0x08) == 0 ? 10 : 0; break;  // POP; C9 E9 F9 below
        case 3: base = 0; break;                     // below
        case 5: base = (op & 0x08) == 0 ? 12 : 0; break;  // PUSH; CD below
      }
    }
    t.base[op] = static_cast<uint8_t>(base);
  }
  const std::pair<int, int> exact[] = {
      {0xC9, 10}, {0xE9, 6}, {0xF9, 6}, {0xD9, 10},             // RET PCHL SPHL SHLX
      {0xC3, 10}, {0xCB, 6}, {0xD3, 10}, {0xDB, 10},            // JMP RSTV OUT IN
      {0xE3, 16}, {0xEB, 4}, {0xF3, 4}, {0xFB, 4},              // XTHL XCHG DI EI
      {0xCD, 18}, {0xDD, 7}, {0xED, 10}, {0xFD, 7},             // CALL JNK LHLX JK
      {0x08, 10}, {0x10, 7}, {0x18, 10}, {0x28, 10}, {0x38, 10},  // DSUB ARHL RDEL LDHI LDSI
  };
  for (const auto& [op, n] : exact) t.base[op] = static_cast<uint8_t>(n);
  t.taken[0xCB] = 12;
  t.taken[0xDD] = 10;
  t.taken[0xFD] = 10;
  for (int op = 0; op < 256; ++op)
    if (t.taken[op] == 0) t.taken[op] = t.base[op];
  return t;
}

}  // namespace

const Timing& Timings() {
  static const Timing t = MakeTimings();
  return t;
}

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

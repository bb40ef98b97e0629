// The benchmarks' yardstick: a plain integer 8080 core, written as tightly
// as C allows, for the instructions of the benchmark's program
// (src/isa/loop_program.h) and nothing else. Registers and flags live in
// locals through a run (the compiler keeps them in machine registers), the
// flags as one byte computed from a table, memory a bare array, no bus, no
// T-state table: each case adds its own constant. Any other opcode ends the
// run. The processor models are measured against it in the same run, as a
// ratio, so that the machine's load cancels out.
#pragma once

#include <array>
#include <cstdint>

#include "isa/loop_program.h"

namespace bench {

// S, Z and P of each byte value.
struct PlainSzp {
  std::array<uint8_t, 256> v{};
  constexpr PlainSzp() {
    for (int i = 0; i < 256; ++i) {
      int bits = 0;
      for (int k = 0; k < 8; ++k) bits += (i >> k) & 1;
      v[i] = static_cast<uint8_t>((i & 0x80) | (i == 0 ? 0x40 : 0) | ((bits & 1) == 0 ? 0x04 : 0));
    }
  }
};

class PlainCore {
 public:
  std::array<uint8_t, 0x10000> mem{};
  uint8_t a = 0, b = 0, c = 0, h = 0, l = 0, f = 0;
  uint16_t pc = loop_program::kStart, sp = 0;
  uint64_t cycles = 0;

  PlainCore() { loop_program::Load(mem); }

  static constexpr PlainSzp kSzp{};

  // Runs n instructions; fewer when an opcode outside the program's comes.
  uint64_t Run(uint64_t n) {
    uint8_t* const m = mem.data();
    unsigned ra = a, rb = b, rc = c, rh = h, rl = l, rf = f;
    unsigned rpc = pc, rsp = sp;
    uint64_t t = cycles, done = 0;
    // S Z - AC - P - CY, as an 8080 keeps them.
    const auto add = [&](unsigned v) {
      const unsigned r = ra + v;
      rf = kSzp.v[r & 0xFF] | ((ra ^ v ^ r) & 0x10) | (r >> 8);
      ra = r & 0xFF;
    };
    for (; done < n; ++done) {
      const unsigned op = m[rpc];
      rpc = (rpc + 1) & 0xFFFF;
      switch (op) {
        case 0x21:  // LXI H
          rl = m[rpc], rh = m[(rpc + 1) & 0xFFFF], rpc = (rpc + 2) & 0xFFFF, t += 10;
          break;
        case 0x7E: ra = m[rh << 8 | rl], t += 7; break;              // MOV A,M
        case 0xC6: add(m[rpc]), rpc = (rpc + 1) & 0xFFFF, t += 7; break;  // ADI
        case 0xCD: {                                                    // CALL
          const unsigned target = m[rpc] | m[(rpc + 1) & 0xFFFF] << 8;
          const unsigned ret = (rpc + 2) & 0xFFFF;
          rsp = (rsp - 1) & 0xFFFF, m[rsp] = static_cast<uint8_t>(ret >> 8);
          rsp = (rsp - 1) & 0xFFFF, m[rsp] = static_cast<uint8_t>(ret);
          rpc = target, t += 18;
          break;
        }
        case 0x77: m[rh << 8 | rl] = static_cast<uint8_t>(ra), t += 7; break;  // MOV M,A
        case 0x2C:                                                               // INR L
          rl = (rl + 1) & 0xFF, rf = (rf & 1) | kSzp.v[rl] | ((rl & 0xF) == 0 ? 0x10 : 0), t += 4;
          break;
        case 0x3A:  // LDA
          ra = m[m[rpc] | m[(rpc + 1) & 0xFFFF] << 8], rpc = (rpc + 2) & 0xFFFF, t += 13;
          break;
        case 0x32:  // STA
          m[m[rpc] | m[(rpc + 1) & 0xFFFF] << 8] = static_cast<uint8_t>(ra), rpc = (rpc + 2) & 0xFFFF, t += 13;
          break;
        case 0xC3: rpc = m[rpc] | m[(rpc + 1) & 0xFFFF] << 8, t += 10; break;  // JMP
        case 0x47: rb = ra, t += 4; break;                                      // MOV B,A
        case 0x0D:                                                               // DCR C
          rc = (rc - 1) & 0xFF, rf = (rf & 1) | kSzp.v[rc] | ((rc & 0xF) != 0xF ? 0x10 : 0), t += 4;
          break;
        case 0x80: add(rb), t += 4; break;                         // ADD B
        case 0xA9: ra ^= rc, rf = kSzp.v[ra], t += 4; break;       // XRA C
        case 0xC9:                                                 // RET
          rpc = m[rsp] | m[(rsp + 1) & 0xFFFF] << 8, rsp = (rsp + 2) & 0xFFFF, t += 10;
          break;
        default: rpc = (rpc - 1) & 0xFFFF; goto out;
      }
    }
  out:
    a = static_cast<uint8_t>(ra), b = static_cast<uint8_t>(rb), c = static_cast<uint8_t>(rc);
    h = static_cast<uint8_t>(rh), l = static_cast<uint8_t>(rl), f = static_cast<uint8_t>(rf);
    pc = static_cast<uint16_t>(rpc), sp = static_cast<uint16_t>(rsp);
    cycles = t;
    return done;
  }

};

}  // namespace bench

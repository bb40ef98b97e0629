// The benchmark's program (bench/cpu_loop.kit): a loop through loads,
// arithmetic, a subroutine and stores to memory that never ends. The
// native benchmarks and the page's benchmark entry point run these bytes.
//
// 2000  LXI H,3000     2020  MOV B,A
// 2003  MOV A,M        2021  DCR C
// 2004  ADI 07         2022  ADD B
// 2006  CALL 2020      2023  XRA C
// 2009  MOV M,A        2024  RET
// 200A  INR L
// 200B  LDA 3000
// 200E  STA 3001
// 2011  JMP 2003
#pragma once

#include <cstdint>

namespace loop_program {

inline constexpr uint16_t kStart = 0x2000;
inline constexpr uint8_t kMain[] = {0x21, 0x00, 0x30, 0x7E, 0xC6, 0x07, 0xCD, 0x20, 0x20, 0x77,
                                    0x2C, 0x3A, 0x00, 0x30, 0x32, 0x01, 0x30, 0xC3, 0x03, 0x20};
inline constexpr uint16_t kSubroutine = 0x2020;
inline constexpr uint8_t kSub[] = {0x47, 0x0D, 0x80, 0xA9, 0xC9};

// Puts the program into a 64 KiB memory.
template <class Memory>
void Load(Memory& mem) {
  for (unsigned i = 0; i < sizeof kMain; ++i) mem[kStart + i] = kMain[i];
  for (unsigned i = 0; i < sizeof kSub; ++i) mem[kSubroutine + i] = kSub[i];
}

}  // namespace loop_program

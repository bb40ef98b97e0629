// A bare CP/M machine for checking the exact 8085 against the public CPU
// diagnostics: 64 KiB of plain memory, the program at 0100h, and a BDOS at
// 0005h that serves function 2 (print the character in E) and function 9
// (print the string at DE up to a "$"). The program ends when it jumps to
// 0000h (a warm boot), or by returning from its first level, which the
// stack is set up to turn into the same jump.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>


#include "i8085/i8085.h"

namespace cpm {

class Board {
 public:
  int Fetch(uint16_t a) const { return mem[a]; }
  uint8_t Read(uint16_t a) const { return mem[a]; }
  void Write(uint16_t a, uint8_t v) { mem[a] = v; }
  uint8_t In(uint8_t) const { return 0xFF; }
  void Out(uint8_t, uint8_t) {}
  void Halt() {}
  void Undefined(uint16_t) {}
  bool Sid() const { return false; }
  void Sod(bool) {}

  std::array<uint8_t, 0x10000> mem{};
};

enum class End { kWarmBoot, kStepLimit, kHalted };

class Machine {
 public:
  // The top of the program's memory, as a CP/M BDOS entry would leave it
  // at 0006h; the stack starts there, holding a return to 0000h.
  static constexpr uint16_t kBdosTop = 0xF000;
  // The longest program: from 0100h up to the BDOS, less the two bytes of
  // the return address on the stack below it.
  static constexpr std::size_t kMaxProgram = kBdosTop - 0x100u - 2u;

  Machine() : cpu(board) {}

  // Loads the program at 0100h; false when it does not fit below the BDOS.
  bool Load(std::string_view image);
  // Runs until the warm boot, a HLT (which no CP/M program executes on
  // purpose, so it ends the run too) or past maxSteps instructions; the
  // BDOS's output is appended to out.
  End Run(uint64_t maxSteps, std::string& out);

  Board board;
  i8085::Core<Board> cpu;

 private:
  void Bdos(std::string& out);
};

}  // namespace cpm

// The working of an instruction's flags, as a student checks it by hand:
// the operands and the result in binary, the carry out of every bit of
// the adder (bit 3's is AC, bit 7's CY), the ones counted for P, bit 7
// for S, the zero test for Z, DAA's two corrections, and each flag the
// instruction leaves alone. In the kit's model the flags are the kit's own
// rules (the sign and parity of the unreduced sum, INR and DCR changing
// CY, the logical operations clearing S); the working shows the kit's
// flags with its rule beside what an 8085 sets from the same operands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace scope {

// What an instruction started from: its address and opcode, A, the other
// operand (a register, the cell at H,L or the data byte; the pair of DAD
// as a word) and the flags (S Z AC P CY in the 8085's bits).
struct FlagSnapshot {
  uint16_t at = 0;
  uint8_t opcode = 0;
  uint8_t a = 0;
  uint16_t operand = 0;
  uint16_t hl = 0;
  uint8_t f = 0;
  bool kit = false;
};

struct FlagWork {
  FlagSnapshot before;
  uint8_t f = 0;      // the model's flags after the instruction
  uint8_t a = 0;      // A after it
  uint8_t f8085 = 0;  // the flags an 8085 sets from the same start (S Z AC P CY)
  uint8_t fKit = 0;   // in the kit's model, the flags its rules give
  std::string json;   // the working, for the page (FlagWorkJson)
};

// The working of the instruction, or nothing when it changes no flag.
// `fAfter` and `aAfter` are the model's flags and A after it.
std::optional<FlagWork> WorkOut(const FlagSnapshot& before, uint8_t fAfter, uint8_t aAfter);

}  // namespace scope

// What the 8085's bus shows for one instruction: its machine cycles (from
// the instruction table) with the address that A15-A0 carries and the
// byte on AD7-AD0 in each, as a logic analyser would read them.
//
// The processor's fast loop records nothing. A step that wants its cycles
// takes a BusProbe: Before reads the cells the instruction may read (with
// a peek that creates no cell), the step runs, and After puts the cycles
// together from the table, the registers before and after, and the cells
// the instruction wrote. Reads come from before the step, writes from
// after it, so INR M shows the old byte read and the new one written.
//
// An I/O cycle puts the port number on both halves of the address bus
// (port 18h shows as 1818). A bus idle cycle drives no address and no
// data. A taken interrupt (TRAP, RST 7.5, 6.5, 5.5) shows as its
// acknowledge (6 T-states of bus idle, the vector made inside the chip,
// no INTA) and the two writes of the return address.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "i8085/i8085.h"
#include "isa/opcodes.h"

namespace i8085 {

struct BusCycle {
  CycleKind kind = CycleKind::kBI;
  uint8_t tstates = 0;
  int32_t address = -1;  // -1: none on the bus
  int16_t data = -1;     // -1: none
};

struct BusRecord {
  std::array<BusCycle, 6> cycles{};
  uint8_t count = 0;
  uint16_t at = 0;         // the instruction's address
  uint8_t opcode = 0;
  bool taken = false;      // a conditional instruction's condition held
  bool interrupt = false;  // an interrupt was taken instead of an instruction

  void Add(CycleKind k, uint8_t t, int32_t address, int data) {
    if (count < cycles.size()) cycles[count++] = BusCycle{k, t, address, static_cast<int16_t>(data)};
  }
  // "OF 2000 3E 4" a line, each line ending in a newline; "BI 3" for bus
  // idle.
  std::string Text() const;
};

// The cycles of an instruction as the opcode reference draws them, with
// the addresses and data named: PC, PC+1, HL, SP-1, port; opcode, data,
// lo, hi, (HL), A. In the kit's model the stack's cycles name the kit's
// stack, which has no address.
struct SymbolicCycle {
  CycleKind kind;
  uint8_t tstates;
  std::string address;  // "" when the bus carries none
  std::string data;
};
// `answer`: RST n as an interrupting device answers INTA with it (the
// acknowledge of 6 T-states in place of the fetch, then the return
// address pushed); for any other opcode, the same as not.
std::vector<SymbolicCycle> SymbolicCycles(uint8_t opcode, CpuModel model, bool taken, bool answer = false);

class BusProbe {
 public:
  // `memoryStack` false: a processor whose stacks are its own (the kit's
  // model): the cycles of its stack show no address and no data.
  template <class Peek>
  void Before(const Registers& r, Peek&& peek, bool memoryStack = true) {
    before_ = r;
    memoryStack_ = memoryStack;
    for (int i = 0; i < 3; ++i) code_[i] = static_cast<uint8_t>(peek(static_cast<uint16_t>(r.pc + i)));
    Addresses(r);
    for (int i = 0; i < kCells; ++i) read_[i] = static_cast<uint8_t>(peek(address_[i]));
  }

  // The cycles of the step from Before's registers to `after`; an empty
  // record when nothing ran (no instruction at the address).
  template <class Peek>
  BusRecord After(const Registers& after, Peek&& peek) const {
    uint8_t written[kCells];
    for (int i = 0; i < kCells; ++i) written[i] = static_cast<uint8_t>(peek(address_[i]));
    return Assemble(after, written);
  }

 private:
  // The cells an instruction may read or write, by the registers before it.
  enum Cell { kHL, kBC, kDE, kDE1, kSP, kSP1, kSPm1, kSPm2, kA16, kA161, kCells };
  void Addresses(const Registers& r);
  BusRecord Assemble(const Registers& after, const uint8_t* written) const;

  Registers before_;
  bool memoryStack_ = true;
  uint8_t code_[3] = {};
  uint16_t address_[kCells] = {};
  uint8_t read_[kCells] = {};
};

}  // namespace i8085

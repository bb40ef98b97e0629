// The instruction set, described once as data. For each of the 256 opcode
// bytes and each processor model: whether it names an instruction, its
// two-character text as it stands in memory, its mnemonic, its operand form
// (from which its length follows), its fixed register operands, its group,
// a summary and the 8085's T-states. The kit's dispatch (checked against
// this table by its tests), the reference pages, the assembler and the
// disassembler all read it.
//
// Operand forms, as the reference writes them: d8 a data byte, d16 two data
// bytes (low byte first in memory), a16 an address (low byte first), p8 a
// port number, n the number of a restart.
//
// The kit's model has 249 instructions. 10h, 18h, 28h, 38h, CBh, D9h and DDh
// are none: the kit shows error 03 for them. Three bytes are the kit's own
// additions to the 8085 set: 08h presets an input port (PORT p8,d8), EDh
// pauses a run (PAUSE d8), FDh writes a numbered marker into the trace
// console (MARK). Its summaries describe the kit's own flag model.
//
// The Intel 8085 model has all 256: the documented set and, at those ten
// bytes, the instructions that Intel left out of its manuals (DSUB, ARHL,
// RDEL, LDHI, LDSI, RSTV, SHLX, JNK, LHLX, JK, as Dehnhardt and Sorensen
// named them). Its summaries describe the 8085's own flags.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class CpuModel : uint8_t { kKit, kIntel8085 };

enum class OpGroup : uint8_t {
  kDataTransfer,
  kArithmetic,
  kLogical,
  kBranch,
  kStackIoControl,  // stack, I/O and machine control
  kKitOwn,
  kNone,            // the bytes that name no instruction
};

// The six groups of instructions, in the order the reference shows them.
inline constexpr std::array<OpGroup, 6> kOpGroups = {OpGroup::kDataTransfer, OpGroup::kArithmetic,
                                                     OpGroup::kLogical,      OpGroup::kBranch,
                                                     OpGroup::kStackIoControl, OpGroup::kKitOwn};

// What follows the mnemonic. The register and pair operands are fixed by
// the opcode (OpcodeInfo::reg1, reg2); d8, d16, a16 and p8 are bytes after
// the opcode.
enum class OperandForm : uint8_t {
  kNone,      // NOP, RIM, MARK
  kReg,       // INR B, ADD M: one register, M the cell at H,L
  kRegReg,    // MOV B,C
  kRegD8,     // MVI B,d8
  kPair,      // INX B, PUSH PSW, DAD SP, LDAX D: a register pair
  kPairD16,   // LXI H,d16
  kD8,        // ADI d8, PAUSE d8, LDHI d8
  kA16,       // JMP a16, LDA a16
  kPort,      // IN p8, OUT p8
  kRst,       // RST n, n from 0 to 7
  kPortD8,    // PORT p8,d8: the kit's own port preset
};

// A register, or a pair named by its first register (B, D, H) or as SP or
// PSW.
enum class Reg : uint8_t { kB, kC, kD, kE, kH, kL, kM, kA, kSP, kPSW, kNoReg };

// "B" ... "A", "SP", "PSW"; "" for kNoReg.
constexpr const char* RegName(Reg r) {
  constexpr const char* kNames[] = {"B", "C", "D", "E", "H", "L", "M", "A", "SP", "PSW", ""};
  return kNames[static_cast<int>(r)];
}

// The bytes after the opcode.
constexpr int OperandBytes(OperandForm form) {
  switch (form) {
    case OperandForm::kRegD8:
    case OperandForm::kD8:
    case OperandForm::kPort: return 1;
    case OperandForm::kPairD16:
    case OperandForm::kA16:
    case OperandForm::kPortD8: return 2;
    default: return 0;
  }
}

// The instruction's length in bytes, opcode included.
constexpr int InstructionLength(OperandForm form) { return 1 + OperandBytes(form); }

struct OpcodeInfo {
  uint8_t code;
  bool defined;
  const char* text;      // "3E": two uppercase hexadecimal digits
  const char* mnemonic;  // "MVI A,d8": the name with the operand form; empty when not defined
  const char* name;      // "MVI"; empty when not defined
  OperandForm form;
  Reg reg1;              // MVI A,d8: A; MOV B,C: B; LXI SP,d16: SP; else kNoReg
  Reg reg2;              // MOV B,C: C; else kNoReg
  uint8_t rst;           // RST n: n
  int bytes;             // 1 to 3; 0 when not defined
  OpGroup group;
  const char* summary;   // what it does in this model, in a few words
  // The 8085's T-states; for a conditional jump, call or return (and RSTV)
  // tstates when its condition fails and tstates_taken when it holds,
  // otherwise the two are equal. The kit's own three opcodes count as the
  // instructions of their shape (PORT as MVI M, PAUSE as MVI r, MARK as NOP).
  uint8_t tstates;
  uint8_t tstates_taken;
  // The machine cycles (see MachineCycleOf): `cycles` when a conditional
  // instruction's condition fails (or for any other instruction),
  // `cycles_taken` when it holds; "" when not defined.
  const char* cycles;
  const char* cycles_taken;
};

// The machine cycles of the 8085, as its bus shows them: opcode fetch (4
// or 6 T-states), memory read, memory write, I/O read, I/O write, bus idle
// and interrupt acknowledge (INTA in place of RD, the opcode from the
// interrupting device), each 3 T-states but for the fetches, the
// acknowledge (6) and HLT's one state of bus idle before the halt.
enum class CycleKind : uint8_t { kOF, kMR, kMW, kIOR, kIOW, kBI, kINA };

// "OF", "MR", "MW", "IOR", "IOW", "BI", "INA".
constexpr const char* CycleName(CycleKind k) {
  constexpr const char* kNames[] = {"OF", "MR", "MW", "IOR", "IOW", "BI", "INA"};
  return kNames[static_cast<int>(k)];
}

struct MachineCycle {
  CycleKind kind;
  uint8_t tstates;
};

// A letter of Intel's instruction summary: F an opcode fetch of 4 T-states,
// S one of 6, R a memory read, W a memory write, I an I/O read, O an I/O
// write, B bus idle; H the single bus idle state with which HLT enters the
// halt; A an interrupt acknowledge. Any other letter is no cycle (0
// T-states).
constexpr MachineCycle MachineCycleOf(char letter) {
  switch (letter) {
    case 'F': return {CycleKind::kOF, 4};
    case 'S': return {CycleKind::kOF, 6};
    case 'R': return {CycleKind::kMR, 3};
    case 'W': return {CycleKind::kMW, 3};
    case 'I': return {CycleKind::kIOR, 3};
    case 'O': return {CycleKind::kIOW, 3};
    case 'B': return {CycleKind::kBI, 3};
    case 'H': return {CycleKind::kBI, 1};
    case 'A': return {CycleKind::kINA, 6};
    default: return {CycleKind::kBI, 0};
  }
}

// The T-states of a cycle text ("SRRWW" gives 18).
constexpr int CycleTStates(std::string_view cycles) {
  int t = 0;
  for (char c : cycles) t += MachineCycleOf(c).tstates;
  return t;
}

// Indexed by the opcode byte.
const std::array<OpcodeInfo, 256>& OpcodeTable(CpuModel model = CpuModel::kKit);

// "Data transfer", "Arithmetic", "Logical", "Branch",
// "Stack, I/O and machine control", "Kit's own", "None".
const char* GroupName(OpGroup group);

// The opcode byte that an opcode text names in the kit's model, or -1: the
// text must be exactly two uppercase hexadecimal digits naming an
// instruction ("3e", "3", " 3" and "10" name none).
int OpcodeOf(std::string_view text);

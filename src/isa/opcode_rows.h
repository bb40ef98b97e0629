// The rows of the instruction table (see opcodes.h), by opcode byte: one
// row per instruction, marked with the models that have it. Where the two
// models share an opcode, the row carries both summaries: the kit's, in its
// own flag model (INR and DCR change CY; the logical operations clear S;
// two separate stacks), and the 8085's, or nullptr when the two read alike.
//
// Constexpr, so that the kit's dispatch takes each instruction's length from
// here at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "isa/opcodes.h"

namespace opcode_rows {

enum Models : uint8_t { kKitOnly = 1, k8085Only = 2, kBoth = 3 };

struct Row {
  uint8_t code;
  uint8_t models;
  const char* name;
  OperandForm form;
  Reg reg1, reg2;
  uint8_t rst;
  OpGroup group;
  uint8_t tstates, tstatesTaken;
  // The machine cycles, in the letters of Intel's instruction summary (see
  // opcodes.h); cyclesTaken those of a conditional instruction whose
  // condition holds, nullptr for the others.
  const char* cycles;
  const char* cyclesTaken;
  const char* summary;
  const char* summary8085;
};

constexpr uint8_t ModelBit(CpuModel model) { return model == CpuModel::kKit ? kKitOnly : k8085Only; }

using enum OperandForm;
using enum Reg;
inline constexpr OpGroup kXfer = OpGroup::kDataTransfer;
inline constexpr OpGroup kArith = OpGroup::kArithmetic;
inline constexpr OpGroup kLogic = OpGroup::kLogical;
inline constexpr OpGroup kBranch = OpGroup::kBranch;
inline constexpr OpGroup kMachine = OpGroup::kStackIoControl;
inline constexpr OpGroup kKit = OpGroup::kKitOwn;

// T-states from Intel's 8085AH data sheet; those of the ten undocumented
// instructions as Dehnhardt and Sorensen published them. The machine
// cycles as the instruction summary of Intel's 8085 user's manual lists
// them; for the undocumented ten, the cycles that their T-states and their
// work imply (an operand read is a memory read, the 16-bit work of DSUB
// and RDEL two bus idle cycles, as DAD's).
inline constexpr Row kRows[] = {
    {0x00, kBoth, "NOP", kNone, kNoReg, kNoReg, 0, kMachine, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x01, kBoth, "LXI", kPairD16, kB, kNoReg, 0, kXfer, 10, 10, "FRR", nullptr, "B,C := 16-bit data", nullptr},
    {0x02, kBoth, "STAX", kPair, kB, kNoReg, 0, kXfer, 7, 7, "FW", nullptr, "cell at B,C := A", nullptr},
    {0x03, kBoth, "INX", kPair, kB, kNoReg, 0, kArith, 6, 6, "S", nullptr, "B,C + 1; no flag", "B,C + 1; K 1 on a wrap to 0000h, else 0"},
    {0x04, kBoth, "INR", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "B + 1; all five flags, CY too", "B + 1; S Z AC P, CY unchanged"},
    {0x05, kBoth, "DCR", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "B - 1; all five flags, CY too", "B - 1; S Z AC P, CY unchanged"},
    {0x06, kBoth, "MVI", kRegD8, kB, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "B := data byte", nullptr},
    {0x07, kBoth, "RLC", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "rotate A left; CY := bit 7", nullptr},
    {0x08, kKitOnly, "PORT", kPortD8, kNoReg, kNoReg, 0, kKit, 10, 10, "FRR", nullptr, "preset input port to data; writes a console line", nullptr},
    {0x08, k8085Only, "DSUB", kNone, kNoReg, kNoReg, 0, kArith, 10, 10, "FBB", nullptr, "H,L := H,L - B,C; all flags, V and K too", nullptr},
    {0x09, kBoth, "DAD", kPair, kB, kNoReg, 0, kArith, 10, 10, "FBB", nullptr, "H,L := H,L + B,C; CY", nullptr},
    {0x0A, kBoth, "LDAX", kPair, kB, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "A := cell at B,C", nullptr},
    {0x0B, kBoth, "DCX", kPair, kB, kNoReg, 0, kArith, 6, 6, "S", nullptr, "B,C - 1; no flag", "B,C - 1; K 1 on a wrap to FFFFh, else 0"},
    {0x0C, kBoth, "INR", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "C + 1; all five flags, CY too", "C + 1; S Z AC P, CY unchanged"},
    {0x0D, kBoth, "DCR", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "C - 1; all five flags, CY too", "C - 1; S Z AC P, CY unchanged"},
    {0x0E, kBoth, "MVI", kRegD8, kC, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "C := data byte", nullptr},
    {0x0F, kBoth, "RRC", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "rotate A right; CY := bit 0", nullptr},
    {0x10, k8085Only, "ARHL", kNone, kNoReg, kNoReg, 0, kLogic, 7, 7, "FB", nullptr, "shift H,L right, bit 15 kept; CY := bit 0", nullptr},
    {0x11, kBoth, "LXI", kPairD16, kD, kNoReg, 0, kXfer, 10, 10, "FRR", nullptr, "D,E := 16-bit data", nullptr},
    {0x12, kBoth, "STAX", kPair, kD, kNoReg, 0, kXfer, 7, 7, "FW", nullptr, "cell at D,E := A", nullptr},
    {0x13, kBoth, "INX", kPair, kD, kNoReg, 0, kArith, 6, 6, "S", nullptr, "D,E + 1; no flag", "D,E + 1; K 1 on a wrap to 0000h, else 0"},
    {0x14, kBoth, "INR", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "D + 1; all five flags, CY too", "D + 1; S Z AC P, CY unchanged"},
    {0x15, kBoth, "DCR", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "D - 1; all five flags, CY too", "D - 1; S Z AC P, CY unchanged"},
    {0x16, kBoth, "MVI", kRegD8, kD, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "D := data byte", nullptr},
    {0x17, kBoth, "RAL", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "rotate A left through CY", nullptr},
    {0x18, k8085Only, "RDEL", kNone, kNoReg, kNoReg, 0, kLogic, 10, 10, "FBB", nullptr, "rotate D,E left through CY; V", nullptr},
    {0x19, kBoth, "DAD", kPair, kD, kNoReg, 0, kArith, 10, 10, "FBB", nullptr, "H,L := H,L + D,E; CY", nullptr},
    {0x1A, kBoth, "LDAX", kPair, kD, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "A := cell at D,E", nullptr},
    {0x1B, kBoth, "DCX", kPair, kD, kNoReg, 0, kArith, 6, 6, "S", nullptr, "D,E - 1; no flag", "D,E - 1; K 1 on a wrap to FFFFh, else 0"},
    {0x1C, kBoth, "INR", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "E + 1; all five flags, CY too", "E + 1; S Z AC P, CY unchanged"},
    {0x1D, kBoth, "DCR", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "E - 1; all five flags, CY too", "E - 1; S Z AC P, CY unchanged"},
    {0x1E, kBoth, "MVI", kRegD8, kE, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "E := data byte", nullptr},
    {0x1F, kBoth, "RAR", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "rotate A right through CY", nullptr},
    {0x20, kBoth, "RIM", kNone, kNoReg, kNoReg, 0, kMachine, 4, 4, "F", nullptr, "A := interrupt mask", "A := interrupt masks, pending interrupts, serial input"},
    {0x21, kBoth, "LXI", kPairD16, kH, kNoReg, 0, kXfer, 10, 10, "FRR", nullptr, "H,L := 16-bit data", nullptr},
    {0x22, kBoth, "SHLD", kA16, kNoReg, kNoReg, 0, kXfer, 16, 16, "FRRWW", nullptr, "cell := L, next cell := H", nullptr},
    {0x23, kBoth, "INX", kPair, kH, kNoReg, 0, kArith, 6, 6, "S", nullptr, "H,L + 1; no flag", "H,L + 1; K 1 on a wrap to 0000h, else 0"},
    {0x24, kBoth, "INR", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "H + 1; all five flags, CY too", "H + 1; S Z AC P, CY unchanged"},
    {0x25, kBoth, "DCR", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "H - 1; all five flags, CY too", "H - 1; S Z AC P, CY unchanged"},
    {0x26, kBoth, "MVI", kRegD8, kH, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "H := data byte", nullptr},
    {0x27, kBoth, "DAA", kNone, kNoReg, kNoReg, 0, kArith, 4, 4, "F", nullptr, "decimal adjust A; may set AC and CY", "decimal adjust A; all five flags"},
    {0x28, k8085Only, "LDHI", kD8, kNoReg, kNoReg, 0, kArith, 10, 10, "FRB", nullptr, "D,E := H,L + data byte; no flag", nullptr},
    {0x29, kBoth, "DAD", kPair, kH, kNoReg, 0, kArith, 10, 10, "FBB", nullptr, "H,L := H,L + H,L; CY", nullptr},
    {0x2A, kBoth, "LHLD", kA16, kNoReg, kNoReg, 0, kXfer, 16, 16, "FRRRR", nullptr, "L := cell, H := next cell", nullptr},
    {0x2B, kBoth, "DCX", kPair, kH, kNoReg, 0, kArith, 6, 6, "S", nullptr, "H,L - 1; no flag", "H,L - 1; K 1 on a wrap to FFFFh, else 0"},
    {0x2C, kBoth, "INR", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "L + 1; all five flags, CY too", "L + 1; S Z AC P, CY unchanged"},
    {0x2D, kBoth, "DCR", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "L - 1; all five flags, CY too", "L - 1; S Z AC P, CY unchanged"},
    {0x2E, kBoth, "MVI", kRegD8, kL, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "L := data byte", nullptr},
    {0x2F, kBoth, "CMA", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := NOT A; no flag", nullptr},
    {0x30, kBoth, "SIM", kNone, kNoReg, kNoReg, 0, kMachine, 4, 4, "F", nullptr, "interrupt mask := A; writes a console line", "interrupt masks and serial output := A"},
    {0x31, kBoth, "LXI", kPairD16, kSP, kNoReg, 0, kXfer, 10, 10, "FRR", nullptr, "push the 16-bit data on the data stack", "SP := 16-bit data"},
    {0x32, kBoth, "STA", kA16, kNoReg, kNoReg, 0, kXfer, 13, 13, "FRRW", nullptr, "cell := A", nullptr},
    {0x33, kBoth, "INX", kPair, kSP, kNoReg, 0, kArith, 6, 6, "S", nullptr, "top data-stack entry + 1", "SP + 1; K 1 on a wrap to 0000h, else 0"},
    {0x34, kBoth, "INR", kReg, kM, kNoReg, 0, kArith, 10, 10, "FRW", nullptr, "cell at H,L + 1; all five flags, CY too", "cell at H,L + 1; S Z AC P, CY unchanged"},
    {0x35, kBoth, "DCR", kReg, kM, kNoReg, 0, kArith, 10, 10, "FRW", nullptr, "cell at H,L - 1; all five flags, CY too", "cell at H,L - 1; S Z AC P, CY unchanged"},
    {0x36, kBoth, "MVI", kRegD8, kM, kNoReg, 0, kXfer, 10, 10, "FRW", nullptr, "cell at H,L := data byte", nullptr},
    {0x37, kBoth, "STC", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "CY := 1; writes a console line", "CY := 1"},
    {0x38, k8085Only, "LDSI", kD8, kNoReg, kNoReg, 0, kArith, 10, 10, "FRB", nullptr, "D,E := SP + data byte; no flag", nullptr},
    {0x39, kBoth, "DAD", kPair, kSP, kNoReg, 0, kArith, 10, 10, "FBB", nullptr, "H,L := H,L + top data-stack entry; CY", "H,L := H,L + SP; CY"},
    {0x3A, kBoth, "LDA", kA16, kNoReg, kNoReg, 0, kXfer, 13, 13, "FRRR", nullptr, "A := cell", nullptr},
    {0x3B, kBoth, "DCX", kPair, kSP, kNoReg, 0, kArith, 6, 6, "S", nullptr, "top data-stack entry - 1", "SP - 1; K 1 on a wrap to FFFFh, else 0"},
    {0x3C, kBoth, "INR", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A + 1; all five flags, CY too", "A + 1; S Z AC P, CY unchanged"},
    {0x3D, kBoth, "DCR", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A - 1; all five flags, CY too", "A - 1; S Z AC P, CY unchanged"},
    {0x3E, kBoth, "MVI", kRegD8, kA, kNoReg, 0, kXfer, 7, 7, "FR", nullptr, "A := data byte", nullptr},
    {0x3F, kBoth, "CMC", kNone, kNoReg, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "CY := NOT CY", nullptr},
    {0x40, kBoth, "MOV", kRegReg, kB, kB, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x41, kBoth, "MOV", kRegReg, kB, kC, 0, kXfer, 4, 4, "F", nullptr, "B := C, text as it is", "B := C"},
    {0x42, kBoth, "MOV", kRegReg, kB, kD, 0, kXfer, 4, 4, "F", nullptr, "B := D, text as it is", "B := D"},
    {0x43, kBoth, "MOV", kRegReg, kB, kE, 0, kXfer, 4, 4, "F", nullptr, "B := E, text as it is", "B := E"},
    {0x44, kBoth, "MOV", kRegReg, kB, kH, 0, kXfer, 4, 4, "F", nullptr, "B := H, text as it is", "B := H"},
    {0x45, kBoth, "MOV", kRegReg, kB, kL, 0, kXfer, 4, 4, "F", nullptr, "B := L, text as it is", "B := L"},
    {0x46, kBoth, "MOV", kRegReg, kB, kM, 0, kXfer, 7, 7, "FR", nullptr, "B := cell at H,L", nullptr},
    {0x47, kBoth, "MOV", kRegReg, kB, kA, 0, kXfer, 4, 4, "F", nullptr, "B := A, text as it is", "B := A"},
    {0x48, kBoth, "MOV", kRegReg, kC, kB, 0, kXfer, 4, 4, "F", nullptr, "C := B, text as it is", "C := B"},
    {0x49, kBoth, "MOV", kRegReg, kC, kC, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x4A, kBoth, "MOV", kRegReg, kC, kD, 0, kXfer, 4, 4, "F", nullptr, "C := D, text as it is", "C := D"},
    {0x4B, kBoth, "MOV", kRegReg, kC, kE, 0, kXfer, 4, 4, "F", nullptr, "C := E, text as it is", "C := E"},
    {0x4C, kBoth, "MOV", kRegReg, kC, kH, 0, kXfer, 4, 4, "F", nullptr, "C := H, text as it is", "C := H"},
    {0x4D, kBoth, "MOV", kRegReg, kC, kL, 0, kXfer, 4, 4, "F", nullptr, "C := L, text as it is", "C := L"},
    {0x4E, kBoth, "MOV", kRegReg, kC, kM, 0, kXfer, 7, 7, "FR", nullptr, "C := cell at H,L", nullptr},
    {0x4F, kBoth, "MOV", kRegReg, kC, kA, 0, kXfer, 4, 4, "F", nullptr, "C := A, text as it is", "C := A"},
    {0x50, kBoth, "MOV", kRegReg, kD, kB, 0, kXfer, 4, 4, "F", nullptr, "D := B, text as it is", "D := B"},
    {0x51, kBoth, "MOV", kRegReg, kD, kC, 0, kXfer, 4, 4, "F", nullptr, "D := C, text as it is", "D := C"},
    {0x52, kBoth, "MOV", kRegReg, kD, kD, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x53, kBoth, "MOV", kRegReg, kD, kE, 0, kXfer, 4, 4, "F", nullptr, "D := E, text as it is", "D := E"},
    {0x54, kBoth, "MOV", kRegReg, kD, kH, 0, kXfer, 4, 4, "F", nullptr, "D := H, text as it is", "D := H"},
    {0x55, kBoth, "MOV", kRegReg, kD, kL, 0, kXfer, 4, 4, "F", nullptr, "D := L, text as it is", "D := L"},
    {0x56, kBoth, "MOV", kRegReg, kD, kM, 0, kXfer, 7, 7, "FR", nullptr, "D := cell at H,L", nullptr},
    {0x57, kBoth, "MOV", kRegReg, kD, kA, 0, kXfer, 4, 4, "F", nullptr, "D := A, text as it is", "D := A"},
    {0x58, kBoth, "MOV", kRegReg, kE, kB, 0, kXfer, 4, 4, "F", nullptr, "E := B, text as it is", "E := B"},
    {0x59, kBoth, "MOV", kRegReg, kE, kC, 0, kXfer, 4, 4, "F", nullptr, "E := C, text as it is", "E := C"},
    {0x5A, kBoth, "MOV", kRegReg, kE, kD, 0, kXfer, 4, 4, "F", nullptr, "E := D, text as it is", "E := D"},
    {0x5B, kBoth, "MOV", kRegReg, kE, kE, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x5C, kBoth, "MOV", kRegReg, kE, kH, 0, kXfer, 4, 4, "F", nullptr, "E := H, text as it is", "E := H"},
    {0x5D, kBoth, "MOV", kRegReg, kE, kL, 0, kXfer, 4, 4, "F", nullptr, "E := L, text as it is", "E := L"},
    {0x5E, kBoth, "MOV", kRegReg, kE, kM, 0, kXfer, 7, 7, "FR", nullptr, "E := cell at H,L", nullptr},
    {0x5F, kBoth, "MOV", kRegReg, kE, kA, 0, kXfer, 4, 4, "F", nullptr, "E := A, text as it is", "E := A"},
    {0x60, kBoth, "MOV", kRegReg, kH, kB, 0, kXfer, 4, 4, "F", nullptr, "H := B, text as it is", "H := B"},
    {0x61, kBoth, "MOV", kRegReg, kH, kC, 0, kXfer, 4, 4, "F", nullptr, "H := C, text as it is", "H := C"},
    {0x62, kBoth, "MOV", kRegReg, kH, kD, 0, kXfer, 4, 4, "F", nullptr, "H := D, text as it is", "H := D"},
    {0x63, kBoth, "MOV", kRegReg, kH, kE, 0, kXfer, 4, 4, "F", nullptr, "H := E, text as it is", "H := E"},
    {0x64, kBoth, "MOV", kRegReg, kH, kH, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x65, kBoth, "MOV", kRegReg, kH, kL, 0, kXfer, 4, 4, "F", nullptr, "H := L, text as it is", "H := L"},
    {0x66, kBoth, "MOV", kRegReg, kH, kM, 0, kXfer, 7, 7, "FR", nullptr, "H := cell at H,L", nullptr},
    {0x67, kBoth, "MOV", kRegReg, kH, kA, 0, kXfer, 4, 4, "F", nullptr, "H := A, text as it is", "H := A"},
    {0x68, kBoth, "MOV", kRegReg, kL, kB, 0, kXfer, 4, 4, "F", nullptr, "L := B, text as it is", "L := B"},
    {0x69, kBoth, "MOV", kRegReg, kL, kC, 0, kXfer, 4, 4, "F", nullptr, "L := C, text as it is", "L := C"},
    {0x6A, kBoth, "MOV", kRegReg, kL, kD, 0, kXfer, 4, 4, "F", nullptr, "L := D, text as it is", "L := D"},
    {0x6B, kBoth, "MOV", kRegReg, kL, kE, 0, kXfer, 4, 4, "F", nullptr, "L := E, text as it is", "L := E"},
    {0x6C, kBoth, "MOV", kRegReg, kL, kH, 0, kXfer, 4, 4, "F", nullptr, "L := H, text as it is", "L := H"},
    {0x6D, kBoth, "MOV", kRegReg, kL, kL, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x6E, kBoth, "MOV", kRegReg, kL, kM, 0, kXfer, 7, 7, "FR", nullptr, "L := cell at H,L", nullptr},
    {0x6F, kBoth, "MOV", kRegReg, kL, kA, 0, kXfer, 4, 4, "F", nullptr, "L := A, text as it is", "L := A"},
    {0x70, kBoth, "MOV", kRegReg, kM, kB, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := B", nullptr},
    {0x71, kBoth, "MOV", kRegReg, kM, kC, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := C", nullptr},
    {0x72, kBoth, "MOV", kRegReg, kM, kD, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := D", nullptr},
    {0x73, kBoth, "MOV", kRegReg, kM, kE, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := E", nullptr},
    {0x74, kBoth, "MOV", kRegReg, kM, kH, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := H", nullptr},
    {0x75, kBoth, "MOV", kRegReg, kM, kL, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := L", nullptr},
    {0x76, kBoth, "HLT", kNone, kNoReg, kNoReg, 0, kMachine, 5, 5, "FH", nullptr, "halt: the run ends at its next step; PC stays", "halt until an interrupt or a reset"},
    {0x77, kBoth, "MOV", kRegReg, kM, kA, 0, kXfer, 7, 7, "FW", nullptr, "cell at H,L := A", nullptr},
    {0x78, kBoth, "MOV", kRegReg, kA, kB, 0, kXfer, 4, 4, "F", nullptr, "A := B, text as it is", "A := B"},
    {0x79, kBoth, "MOV", kRegReg, kA, kC, 0, kXfer, 4, 4, "F", nullptr, "A := C, text as it is", "A := C"},
    {0x7A, kBoth, "MOV", kRegReg, kA, kD, 0, kXfer, 4, 4, "F", nullptr, "A := D, text as it is", "A := D"},
    {0x7B, kBoth, "MOV", kRegReg, kA, kE, 0, kXfer, 4, 4, "F", nullptr, "A := E, text as it is", "A := E"},
    {0x7C, kBoth, "MOV", kRegReg, kA, kH, 0, kXfer, 4, 4, "F", nullptr, "A := H, text as it is", "A := H"},
    {0x7D, kBoth, "MOV", kRegReg, kA, kL, 0, kXfer, 4, 4, "F", nullptr, "A := L, text as it is", "A := L"},
    {0x7E, kBoth, "MOV", kRegReg, kA, kM, 0, kXfer, 7, 7, "FR", nullptr, "A := cell at H,L", nullptr},
    {0x7F, kBoth, "MOV", kRegReg, kA, kA, 0, kXfer, 4, 4, "F", nullptr, "no operation", nullptr},
    {0x80, kBoth, "ADD", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + B; all five flags", nullptr},
    {0x81, kBoth, "ADD", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + C; all five flags", nullptr},
    {0x82, kBoth, "ADD", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + D; all five flags", nullptr},
    {0x83, kBoth, "ADD", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + E; all five flags", nullptr},
    {0x84, kBoth, "ADD", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + H; all five flags", nullptr},
    {0x85, kBoth, "ADD", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + L; all five flags", nullptr},
    {0x86, kBoth, "ADD", kReg, kM, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A + cell at H,L; all five flags", nullptr},
    {0x87, kBoth, "ADD", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + A; all five flags", nullptr},
    {0x88, kBoth, "ADC", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + B + CY; all five flags", nullptr},
    {0x89, kBoth, "ADC", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + C + CY; all five flags", nullptr},
    {0x8A, kBoth, "ADC", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + D + CY; all five flags", nullptr},
    {0x8B, kBoth, "ADC", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + E + CY; all five flags", nullptr},
    {0x8C, kBoth, "ADC", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + H + CY; all five flags", nullptr},
    {0x8D, kBoth, "ADC", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + L + CY; all five flags", nullptr},
    {0x8E, kBoth, "ADC", kReg, kM, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A + cell at H,L + CY; all five flags", nullptr},
    {0x8F, kBoth, "ADC", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A + A + CY; all five flags", nullptr},
    {0x90, kBoth, "SUB", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - B; all five flags", nullptr},
    {0x91, kBoth, "SUB", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - C; all five flags", nullptr},
    {0x92, kBoth, "SUB", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - D; all five flags", nullptr},
    {0x93, kBoth, "SUB", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - E; all five flags", nullptr},
    {0x94, kBoth, "SUB", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - H; all five flags", nullptr},
    {0x95, kBoth, "SUB", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - L; all five flags", nullptr},
    {0x96, kBoth, "SUB", kReg, kM, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A - cell at H,L; all five flags", nullptr},
    {0x97, kBoth, "SUB", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - A; all five flags", nullptr},
    {0x98, kBoth, "SBB", kReg, kB, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - B - CY; all five flags", nullptr},
    {0x99, kBoth, "SBB", kReg, kC, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - C - CY; all five flags", nullptr},
    {0x9A, kBoth, "SBB", kReg, kD, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - D - CY; all five flags", nullptr},
    {0x9B, kBoth, "SBB", kReg, kE, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - E - CY; all five flags", nullptr},
    {0x9C, kBoth, "SBB", kReg, kH, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - H - CY; all five flags", nullptr},
    {0x9D, kBoth, "SBB", kReg, kL, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - L - CY; all five flags", nullptr},
    {0x9E, kBoth, "SBB", kReg, kM, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A - cell at H,L - CY; all five flags", nullptr},
    {0x9F, kBoth, "SBB", kReg, kA, kNoReg, 0, kArith, 4, 4, "F", nullptr, "A := A - A - CY; all five flags", nullptr},
    {0xA0, kBoth, "ANA", kReg, kB, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND B; S, CY 0, AC 1", "A := A AND B; S Z P, CY 0, AC 1"},
    {0xA1, kBoth, "ANA", kReg, kC, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND C; S, CY 0, AC 1", "A := A AND C; S Z P, CY 0, AC 1"},
    {0xA2, kBoth, "ANA", kReg, kD, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND D; S, CY 0, AC 1", "A := A AND D; S Z P, CY 0, AC 1"},
    {0xA3, kBoth, "ANA", kReg, kE, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND E; S, CY 0, AC 1", "A := A AND E; S Z P, CY 0, AC 1"},
    {0xA4, kBoth, "ANA", kReg, kH, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND H; S, CY 0, AC 1", "A := A AND H; S Z P, CY 0, AC 1"},
    {0xA5, kBoth, "ANA", kReg, kL, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND L; S, CY 0, AC 1", "A := A AND L; S Z P, CY 0, AC 1"},
    {0xA6, kBoth, "ANA", kReg, kM, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A AND cell at H,L; S, CY 0, AC 1", "A := A AND cell at H,L; S Z P, CY 0, AC 1"},
    {0xA7, kBoth, "ANA", kReg, kA, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A AND A; S, CY 0, AC 1", "A := A AND A; S Z P, CY 0, AC 1"},
    {0xA8, kBoth, "XRA", kReg, kB, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR B; S, CY, AC 0", "A := A XOR B; S Z P, CY 0, AC 0"},
    {0xA9, kBoth, "XRA", kReg, kC, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR C; S, CY, AC 0", "A := A XOR C; S Z P, CY 0, AC 0"},
    {0xAA, kBoth, "XRA", kReg, kD, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR D; S, CY, AC 0", "A := A XOR D; S Z P, CY 0, AC 0"},
    {0xAB, kBoth, "XRA", kReg, kE, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR E; S, CY, AC 0", "A := A XOR E; S Z P, CY 0, AC 0"},
    {0xAC, kBoth, "XRA", kReg, kH, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR H; S, CY, AC 0", "A := A XOR H; S Z P, CY 0, AC 0"},
    {0xAD, kBoth, "XRA", kReg, kL, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR L; S, CY, AC 0", "A := A XOR L; S Z P, CY 0, AC 0"},
    {0xAE, kBoth, "XRA", kReg, kM, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A XOR cell at H,L; S, CY, AC 0", "A := A XOR cell at H,L; S Z P, CY 0, AC 0"},
    {0xAF, kBoth, "XRA", kReg, kA, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A XOR A; S, CY, AC 0", "A := A XOR A; S Z P, CY 0, AC 0"},
    {0xB0, kBoth, "ORA", kReg, kB, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR B; S, CY, AC 0", "A := A OR B; S Z P, CY 0, AC 0"},
    {0xB1, kBoth, "ORA", kReg, kC, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR C; S, CY, AC 0", "A := A OR C; S Z P, CY 0, AC 0"},
    {0xB2, kBoth, "ORA", kReg, kD, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR D; S, CY, AC 0", "A := A OR D; S Z P, CY 0, AC 0"},
    {0xB3, kBoth, "ORA", kReg, kE, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR E; S, CY, AC 0", "A := A OR E; S Z P, CY 0, AC 0"},
    {0xB4, kBoth, "ORA", kReg, kH, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR H; S, CY, AC 0", "A := A OR H; S Z P, CY 0, AC 0"},
    {0xB5, kBoth, "ORA", kReg, kL, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR L; S, CY, AC 0", "A := A OR L; S Z P, CY 0, AC 0"},
    {0xB6, kBoth, "ORA", kReg, kM, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A OR cell at H,L; S, CY, AC 0", "A := A OR cell at H,L; S Z P, CY 0, AC 0"},
    {0xB7, kBoth, "ORA", kReg, kA, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "A := A OR A; S, CY, AC 0", "A := A OR A; S Z P, CY 0, AC 0"},
    {0xB8, kBoth, "CMP", kReg, kB, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - B; A unchanged", nullptr},
    {0xB9, kBoth, "CMP", kReg, kC, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - C; A unchanged", nullptr},
    {0xBA, kBoth, "CMP", kReg, kD, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - D; A unchanged", nullptr},
    {0xBB, kBoth, "CMP", kReg, kE, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - E; A unchanged", nullptr},
    {0xBC, kBoth, "CMP", kReg, kH, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - H; A unchanged", nullptr},
    {0xBD, kBoth, "CMP", kReg, kL, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - L; A unchanged", nullptr},
    {0xBE, kBoth, "CMP", kReg, kM, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "flags of A - cell at H,L; A unchanged", nullptr},
    {0xBF, kBoth, "CMP", kReg, kA, kNoReg, 0, kLogic, 4, 4, "F", nullptr, "flags of A - A; A unchanged", nullptr},
    {0xC0, kBoth, "RNZ", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if Z = 0", nullptr},
    {0xC1, kBoth, "POP", kPair, kB, kNoReg, 0, kMachine, 10, 10, "FRR", nullptr, "B,C := popped data-stack entry", "C := (SP), B := (SP+1); SP + 2"},
    {0xC2, kBoth, "JNZ", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if Z = 0", nullptr},
    {0xC3, kBoth, "JMP", kA16, kNoReg, kNoReg, 0, kBranch, 10, 10, "FRR", nullptr, "jump", nullptr},
    {0xC4, kBoth, "CNZ", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if Z = 0", nullptr},
    {0xC5, kBoth, "PUSH", kPair, kB, kNoReg, 0, kMachine, 12, 12, "SWW", nullptr, "push B,C on the data stack", "(SP-1) := B, (SP-2) := C; SP - 2"},
    {0xC6, kBoth, "ADI", kD8, kNoReg, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A + data byte; all five flags", nullptr},
    {0xC7, kBoth, "RST", kRst, kNoReg, kNoReg, 0, kBranch, 12, 12, "SWW", nullptr, "jump to 2000h; pushes nothing", "call 0000h"},
    {0xC8, kBoth, "RZ", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if Z = 1", nullptr},
    {0xC9, kBoth, "RET", kNone, kNoReg, kNoReg, 0, kBranch, 10, 10, "FRR", nullptr, "return to the last call", "PC := word popped from the stack"},
    {0xCA, kBoth, "JZ", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if Z = 1", nullptr},
    {0xCB, k8085Only, "RSTV", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SWW", "call 0040h if V = 1", nullptr},
    {0xCC, kBoth, "CZ", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if Z = 1", nullptr},
    {0xCD, kBoth, "CALL", kA16, kNoReg, kNoReg, 0, kBranch, 18, 18, "SRRWW", nullptr, "call: return address on its own stack", "push the return address, jump"},
    {0xCE, kBoth, "ACI", kD8, kNoReg, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A + data byte + CY; all five flags", nullptr},
    {0xCF, kBoth, "RST", kRst, kNoReg, kNoReg, 1, kBranch, 12, 12, "SWW", nullptr, "jump to 2008h; pushes nothing", "call 0008h"},
    {0xD0, kBoth, "RNC", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if CY = 0", nullptr},
    {0xD1, kBoth, "POP", kPair, kD, kNoReg, 0, kMachine, 10, 10, "FRR", nullptr, "D,E := popped data-stack entry", "E := (SP), D := (SP+1); SP + 2"},
    {0xD2, kBoth, "JNC", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if CY = 0", nullptr},
    {0xD3, kBoth, "OUT", kPort, kNoReg, kNoReg, 0, kMachine, 10, 10, "FRO", nullptr, "port := A; ports 18h, 19h drive the panel", "port := A"},
    {0xD4, kBoth, "CNC", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if CY = 0", nullptr},
    {0xD5, kBoth, "PUSH", kPair, kD, kNoReg, 0, kMachine, 12, 12, "SWW", nullptr, "push D,E on the data stack", "(SP-1) := D, (SP-2) := E; SP - 2"},
    {0xD6, kBoth, "SUI", kD8, kNoReg, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A - data byte; all five flags", nullptr},
    {0xD7, kBoth, "RST", kRst, kNoReg, kNoReg, 2, kBranch, 12, 12, "SWW", nullptr, "jump to 2010h; pushes nothing", "call 0010h"},
    {0xD8, kBoth, "RC", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if CY = 1", nullptr},
    {0xD9, k8085Only, "SHLX", kNone, kNoReg, kNoReg, 0, kXfer, 10, 10, "FWW", nullptr, "cell at D,E := L, next cell := H", nullptr},
    {0xDA, kBoth, "JC", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if CY = 1", nullptr},
    {0xDB, kBoth, "IN", kPort, kNoReg, kNoReg, 0, kMachine, 10, 10, "FRI", nullptr, "A := port (00 if never written)", "A := port"},
    {0xDC, kBoth, "CC", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if CY = 1", nullptr},
    {0xDD, k8085Only, "JNK", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if K = 0", nullptr},
    {0xDE, kBoth, "SBI", kD8, kNoReg, kNoReg, 0, kArith, 7, 7, "FR", nullptr, "A := A - data byte - CY; all five flags", nullptr},
    {0xDF, kBoth, "RST", kRst, kNoReg, kNoReg, 3, kBranch, 12, 12, "SWW", nullptr, "jump to 2018h; pushes nothing", "call 0018h"},
    {0xE0, kBoth, "RPO", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if P = 0", nullptr},
    {0xE1, kBoth, "POP", kPair, kH, kNoReg, 0, kMachine, 10, 10, "FRR", nullptr, "H,L := popped data-stack entry", "L := (SP), H := (SP+1); SP + 2"},
    {0xE2, kBoth, "JPO", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if P = 0", nullptr},
    {0xE3, kBoth, "XTHL", kNone, kNoReg, kNoReg, 0, kMachine, 16, 16, "FRRWW", nullptr, "swap H,L with the top data-stack entry", "swap H,L with the word at SP"},
    {0xE4, kBoth, "CPO", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if P = 0", nullptr},
    {0xE5, kBoth, "PUSH", kPair, kH, kNoReg, 0, kMachine, 12, 12, "SWW", nullptr, "push H,L on the data stack", "(SP-1) := H, (SP-2) := L; SP - 2"},
    {0xE6, kBoth, "ANI", kD8, kNoReg, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A AND data byte; S, CY 0, AC 1", "A := A AND data byte; S Z P, CY 0, AC 1"},
    {0xE7, kBoth, "RST", kRst, kNoReg, kNoReg, 4, kBranch, 12, 12, "SWW", nullptr, "jump to 2020h; pushes nothing", "call 0020h"},
    {0xE8, kBoth, "RPE", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if P = 1", nullptr},
    {0xE9, kBoth, "PCHL", kNone, kNoReg, kNoReg, 0, kBranch, 6, 6, "S", nullptr, "jump to H,L", nullptr},
    {0xEA, kBoth, "JPE", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if P = 1", nullptr},
    {0xEB, kBoth, "XCHG", kNone, kNoReg, kNoReg, 0, kXfer, 4, 4, "F", nullptr, "swap H,L with D,E", nullptr},
    {0xEC, kBoth, "CPE", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if P = 1", nullptr},
    {0xED, kKitOnly, "PAUSE", kD8, kNoReg, kNoReg, 0, kKit, 7, 7, "FR", nullptr, "pause the run for data tenths of a second", nullptr},
    {0xED, k8085Only, "LHLX", kNone, kNoReg, kNoReg, 0, kXfer, 10, 10, "FRR", nullptr, "L := cell at D,E, H := next cell", nullptr},
    {0xEE, kBoth, "XRI", kD8, kNoReg, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A XOR data byte; S, CY, AC 0", "A := A XOR data byte; S Z P, CY 0, AC 0"},
    {0xEF, kBoth, "RST", kRst, kNoReg, kNoReg, 5, kBranch, 12, 12, "SWW", nullptr, "jump to 2028h; pushes nothing", "call 0028h"},
    {0xF0, kBoth, "RP", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if S = 0", nullptr},
    {0xF1, kBoth, "POP", kPair, kPSW, kNoReg, 0, kMachine, 10, 10, "FRR", nullptr, "A and flags := popped data-stack entry", "flags := (SP), A := (SP+1); SP + 2"},
    {0xF2, kBoth, "JP", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if S = 0", nullptr},
    {0xF3, kBoth, "DI", kNone, kNoReg, kNoReg, 0, kMachine, 4, 4, "F", nullptr, "no operation", "disable interrupts"},
    {0xF4, kBoth, "CP", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if S = 0", nullptr},
    {0xF5, kBoth, "PUSH", kPair, kPSW, kNoReg, 0, kMachine, 12, 12, "SWW", nullptr, "push A and flags on the data stack", "(SP-1) := A, (SP-2) := flags; SP - 2"},
    {0xF6, kBoth, "ORI", kD8, kNoReg, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "A := A OR data byte; S, CY, AC 0", "A := A OR data byte; S Z P, CY 0, AC 0"},
    {0xF7, kBoth, "RST", kRst, kNoReg, kNoReg, 6, kBranch, 12, 12, "SWW", nullptr, "jump to 2030h; pushes nothing", "call 0030h"},
    {0xF8, kBoth, "RM", kNone, kNoReg, kNoReg, 0, kBranch, 6, 12, "S", "SRR", "return if S = 1", nullptr},
    {0xF9, kBoth, "SPHL", kNone, kNoReg, kNoReg, 0, kMachine, 6, 6, "S", nullptr, "push H,L on the data stack", "SP := H,L"},
    {0xFA, kBoth, "JM", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if S = 1", nullptr},
    {0xFB, kBoth, "EI", kNone, kNoReg, kNoReg, 0, kMachine, 4, 4, "F", nullptr, "no operation", "enable interrupts after the next instruction"},
    {0xFC, kBoth, "CM", kA16, kNoReg, kNoReg, 0, kBranch, 9, 18, "SR", "SRRWW", "call if S = 1", nullptr},
    {0xFD, kKitOnly, "MARK", kNone, kNoReg, kNoReg, 0, kKit, 4, 4, "F", nullptr, "numbered marker line in the console", nullptr},
    {0xFD, k8085Only, "JK", kA16, kNoReg, kNoReg, 0, kBranch, 7, 10, "FR", "FRR", "jump if K = 1", nullptr},
    {0xFE, kBoth, "CPI", kD8, kNoReg, kNoReg, 0, kLogic, 7, 7, "FR", nullptr, "flags of A - data byte; A unchanged", nullptr},
    {0xFF, kBoth, "RST", kRst, kNoReg, kNoReg, 7, kBranch, 12, 12, "SWW", nullptr, "jump to 2038h; pushes nothing", "call 0038h"},
};

// Each model's length of every opcode byte, 0 for the bytes that name no
// instruction.
constexpr std::array<uint8_t, 256> Lengths(CpuModel model) {
  std::array<uint8_t, 256> lengths{};
  for (const Row& r : kRows) {
    if (r.models & ModelBit(model)) lengths[r.code] = static_cast<uint8_t>(InstructionLength(r.form));
  }
  return lengths;
}

// Each model's T-states of every opcode byte: `base` when a conditional
// instruction's condition fails (or for any other instruction), `taken`
// when it holds; 0 for the bytes that name no instruction.
struct TStateRows {
  std::array<uint8_t, 256> base{}, taken{};
};
constexpr TStateRows TStates(CpuModel model) {
  TStateRows t{};
  for (const Row& r : kRows) {
    if (r.models & ModelBit(model)) {
      t.base[r.code] = r.tstates;
      t.taken[r.code] = r.tstatesTaken;
    }
  }
  return t;
}

constexpr int CountOf(CpuModel model) {
  int n = 0;
  for (const Row& r : kRows) n += (r.models & ModelBit(model)) ? 1 : 0;
  return n;
}

// One row per opcode and model, rows in opcode order.
constexpr bool Ordered() {
  for (std::size_t i = 1; i < std::size(kRows); ++i) {
    if (kRows[i].code < kRows[i - 1].code) return false;
    if (kRows[i].code == kRows[i - 1].code && (kRows[i].models & kRows[i - 1].models)) return false;
  }
  return true;
}

// The machine cycles of a row give its T-states, taken and not.
constexpr bool CyclesAddUp(const Row& r) {
  return CycleTStates(r.cycles) == r.tstates && CycleTStates(r.cyclesTaken ? r.cyclesTaken : r.cycles) == r.tstatesTaken;
}
constexpr bool AllCyclesAddUp() {
  for (const Row& r : kRows)
    if (!CyclesAddUp(r)) return false;
  return true;
}

static_assert(Ordered(), "one row per opcode and model, in opcode order");
static_assert(AllCyclesAddUp(), "every row's machine cycles add up to its T-states");
static_assert(CountOf(CpuModel::kKit) == 249, "the kit has 249 instructions");
static_assert(CountOf(CpuModel::kIntel8085) == 256, "every byte names an 8085 instruction");

}  // namespace opcode_rows

// The kit's instruction set, described once as data: for each of the 256
// opcode bytes, whether it names an instruction, its two-character text as
// it stands in memory, its mnemonic with the operand form, its length and
// its group. The dispatch, its tests and the reference pages all read this
// one table.
//
// Operand forms: d8 a data byte, d16 two data bytes (low byte first in
// memory), a16 an address (low byte first), p8 a port number.
//
// 249 bytes are instructions. 10h, 18h, 28h, 38h, CBh, D9h and DDh are not:
// the kit shows error 03 for them. Three bytes are the kit's own additions
// to the 8085 set: 08h presets an input port, EDh pauses a run, FDh writes
// a numbered marker into the trace console.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

struct OpcodeInfo {
  uint8_t code;
  bool defined;
  const char* text;      // "3E": two uppercase hexadecimal digits
  const char* mnemonic;  // "MVI A,d8"; empty when not defined
  int bytes;             // 1 to 3; 0 when not defined
  OpGroup group;
  const char* summary;   // what it does on this kit, in a few words
};

// Indexed by the opcode byte.
const std::array<OpcodeInfo, 256>& OpcodeTable();

// "Data transfer", "Arithmetic", "Logical", "Branch",
// "Stack, I/O and machine control", "Kit's own", "None".
const char* GroupName(OpGroup group);

// The opcode byte that an opcode text names, or -1: the text must be
// exactly two uppercase hexadecimal digits naming an instruction ("3e",
// "3", " 3" and "10" name none).
int OpcodeOf(std::string_view text);

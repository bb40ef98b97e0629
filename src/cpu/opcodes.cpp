#include "cpu/opcodes.h"

#include "text/hexconverter.h"

namespace {

struct Row {
  uint8_t code;
  const char* mnemonic;
  int bytes;
  OpGroup group;
  const char* summary;
};

// One row per instruction, by opcode. The flag notes follow the kit's own
// flag model (INR and DCR change CY; the logical operations clear S).
constexpr Row kRows[] = {
    {0x00, "NOP", 1, OpGroup::kStackIoControl, "no operation"},
    {0x01, "LXI B,d16", 3, OpGroup::kDataTransfer, "B,C := 16-bit data"},
    {0x02, "STAX B", 1, OpGroup::kDataTransfer, "cell at B,C := A"},
    {0x03, "INX B", 1, OpGroup::kArithmetic, "B,C + 1; no flag"},
    {0x04, "INR B", 1, OpGroup::kArithmetic, "B + 1; all five flags, CY too"},
    {0x05, "DCR B", 1, OpGroup::kArithmetic, "B - 1; all five flags, CY too"},
    {0x06, "MVI B,d8", 2, OpGroup::kDataTransfer, "B := data byte"},
    {0x07, "RLC", 1, OpGroup::kLogical, "rotate A left; CY := bit 7"},
    {0x08, "PORT p8,d8", 3, OpGroup::kKitOwn, "preset input port to data; writes a console line"},
    {0x09, "DAD B", 1, OpGroup::kArithmetic, "H,L := H,L + B,C; CY"},
    {0x0A, "LDAX B", 1, OpGroup::kDataTransfer, "A := cell at B,C"},
    {0x0B, "DCX B", 1, OpGroup::kArithmetic, "B,C - 1; no flag"},
    {0x0C, "INR C", 1, OpGroup::kArithmetic, "C + 1; all five flags, CY too"},
    {0x0D, "DCR C", 1, OpGroup::kArithmetic, "C - 1; all five flags, CY too"},
    {0x0E, "MVI C,d8", 2, OpGroup::kDataTransfer, "C := data byte"},
    {0x0F, "RRC", 1, OpGroup::kLogical, "rotate A right; CY := bit 0"},
    {0x11, "LXI D,d16", 3, OpGroup::kDataTransfer, "D,E := 16-bit data"},
    {0x12, "STAX D", 1, OpGroup::kDataTransfer, "cell at D,E := A"},
    {0x13, "INX D", 1, OpGroup::kArithmetic, "D,E + 1; no flag"},
    {0x14, "INR D", 1, OpGroup::kArithmetic, "D + 1; all five flags, CY too"},
    {0x15, "DCR D", 1, OpGroup::kArithmetic, "D - 1; all five flags, CY too"},
    {0x16, "MVI D,d8", 2, OpGroup::kDataTransfer, "D := data byte"},
    {0x17, "RAL", 1, OpGroup::kLogical, "rotate A left through CY"},
    {0x19, "DAD D", 1, OpGroup::kArithmetic, "H,L := H,L + D,E; CY"},
    {0x1A, "LDAX D", 1, OpGroup::kDataTransfer, "A := cell at D,E"},
    {0x1B, "DCX D", 1, OpGroup::kArithmetic, "D,E - 1; no flag"},
    {0x1C, "INR E", 1, OpGroup::kArithmetic, "E + 1; all five flags, CY too"},
    {0x1D, "DCR E", 1, OpGroup::kArithmetic, "E - 1; all five flags, CY too"},
    {0x1E, "MVI E,d8", 2, OpGroup::kDataTransfer, "E := data byte"},
    {0x1F, "RAR", 1, OpGroup::kLogical, "rotate A right through CY"},
    {0x20, "RIM", 1, OpGroup::kStackIoControl, "A := interrupt mask"},
    {0x21, "LXI H,d16", 3, OpGroup::kDataTransfer, "H,L := 16-bit data"},
    {0x22, "SHLD a16", 3, OpGroup::kDataTransfer, "cell := L, next cell := H"},
    {0x23, "INX H", 1, OpGroup::kArithmetic, "H,L + 1; no flag"},
    {0x24, "INR H", 1, OpGroup::kArithmetic, "H + 1; all five flags, CY too"},
    {0x25, "DCR H", 1, OpGroup::kArithmetic, "H - 1; all five flags, CY too"},
    {0x26, "MVI H,d8", 2, OpGroup::kDataTransfer, "H := data byte"},
    {0x27, "DAA", 1, OpGroup::kArithmetic, "decimal adjust A; may set AC and CY"},
    {0x29, "DAD H", 1, OpGroup::kArithmetic, "H,L := H,L + H,L; CY"},
    {0x2A, "LHLD a16", 3, OpGroup::kDataTransfer, "L := cell, H := next cell"},
    {0x2B, "DCX H", 1, OpGroup::kArithmetic, "H,L - 1; no flag"},
    {0x2C, "INR L", 1, OpGroup::kArithmetic, "L + 1; all five flags, CY too"},
    {0x2D, "DCR L", 1, OpGroup::kArithmetic, "L - 1; all five flags, CY too"},
    {0x2E, "MVI L,d8", 2, OpGroup::kDataTransfer, "L := data byte"},
    {0x2F, "CMA", 1, OpGroup::kLogical, "A := NOT A; no flag"},
    {0x30, "SIM", 1, OpGroup::kStackIoControl, "interrupt mask := A; writes a console line"},
    {0x31, "LXI SP,d16", 3, OpGroup::kDataTransfer, "push the 16-bit data on the data stack"},
    {0x32, "STA a16", 3, OpGroup::kDataTransfer, "cell := A"},
    {0x33, "INX SP", 1, OpGroup::kArithmetic, "top data-stack entry + 1"},
    {0x34, "INR M", 1, OpGroup::kArithmetic, "cell at H,L + 1; all five flags, CY too"},
    {0x35, "DCR M", 1, OpGroup::kArithmetic, "cell at H,L - 1; all five flags, CY too"},
    {0x36, "MVI M,d8", 2, OpGroup::kDataTransfer, "cell at H,L := data byte"},
    {0x37, "STC", 1, OpGroup::kLogical, "CY := 1; writes a console line"},
    {0x39, "DAD SP", 1, OpGroup::kArithmetic, "H,L := H,L + top data-stack entry; CY"},
    {0x3A, "LDA a16", 3, OpGroup::kDataTransfer, "A := cell"},
    {0x3B, "DCX SP", 1, OpGroup::kArithmetic, "top data-stack entry - 1"},
    {0x3C, "INR A", 1, OpGroup::kArithmetic, "A + 1; all five flags, CY too"},
    {0x3D, "DCR A", 1, OpGroup::kArithmetic, "A - 1; all five flags, CY too"},
    {0x3E, "MVI A,d8", 2, OpGroup::kDataTransfer, "A := data byte"},
    {0x3F, "CMC", 1, OpGroup::kLogical, "CY := NOT CY"},
    {0x40, "MOV B,B", 1, OpGroup::kDataTransfer, "no operation"},
    {0x41, "MOV B,C", 1, OpGroup::kDataTransfer, "B := C, text as it is"},
    {0x42, "MOV B,D", 1, OpGroup::kDataTransfer, "B := D, text as it is"},
    {0x43, "MOV B,E", 1, OpGroup::kDataTransfer, "B := E, text as it is"},
    {0x44, "MOV B,H", 1, OpGroup::kDataTransfer, "B := H, text as it is"},
    {0x45, "MOV B,L", 1, OpGroup::kDataTransfer, "B := L, text as it is"},
    {0x46, "MOV B,M", 1, OpGroup::kDataTransfer, "B := cell at H,L"},
    {0x47, "MOV B,A", 1, OpGroup::kDataTransfer, "B := A, text as it is"},
    {0x48, "MOV C,B", 1, OpGroup::kDataTransfer, "C := B, text as it is"},
    {0x49, "MOV C,C", 1, OpGroup::kDataTransfer, "no operation"},
    {0x4A, "MOV C,D", 1, OpGroup::kDataTransfer, "C := D, text as it is"},
    {0x4B, "MOV C,E", 1, OpGroup::kDataTransfer, "C := E, text as it is"},
    {0x4C, "MOV C,H", 1, OpGroup::kDataTransfer, "C := H, text as it is"},
    {0x4D, "MOV C,L", 1, OpGroup::kDataTransfer, "C := L, text as it is"},
    {0x4E, "MOV C,M", 1, OpGroup::kDataTransfer, "C := cell at H,L"},
    {0x4F, "MOV C,A", 1, OpGroup::kDataTransfer, "C := A, text as it is"},
    {0x50, "MOV D,B", 1, OpGroup::kDataTransfer, "D := B, text as it is"},
    {0x51, "MOV D,C", 1, OpGroup::kDataTransfer, "D := C, text as it is"},
    {0x52, "MOV D,D", 1, OpGroup::kDataTransfer, "no operation"},
    {0x53, "MOV D,E", 1, OpGroup::kDataTransfer, "D := E, text as it is"},
    {0x54, "MOV D,H", 1, OpGroup::kDataTransfer, "D := H, text as it is"},
    {0x55, "MOV D,L", 1, OpGroup::kDataTransfer, "D := L, text as it is"},
    {0x56, "MOV D,M", 1, OpGroup::kDataTransfer, "D := cell at H,L"},
    {0x57, "MOV D,A", 1, OpGroup::kDataTransfer, "D := A, text as it is"},
    {0x58, "MOV E,B", 1, OpGroup::kDataTransfer, "E := B, text as it is"},
    {0x59, "MOV E,C", 1, OpGroup::kDataTransfer, "E := C, text as it is"},
    {0x5A, "MOV E,D", 1, OpGroup::kDataTransfer, "E := D, text as it is"},
    {0x5B, "MOV E,E", 1, OpGroup::kDataTransfer, "no operation"},
    {0x5C, "MOV E,H", 1, OpGroup::kDataTransfer, "E := H, text as it is"},
    {0x5D, "MOV E,L", 1, OpGroup::kDataTransfer, "E := L, text as it is"},
    {0x5E, "MOV E,M", 1, OpGroup::kDataTransfer, "E := cell at H,L"},
    {0x5F, "MOV E,A", 1, OpGroup::kDataTransfer, "E := A, text as it is"},
    {0x60, "MOV H,B", 1, OpGroup::kDataTransfer, "H := B, text as it is"},
    {0x61, "MOV H,C", 1, OpGroup::kDataTransfer, "H := C, text as it is"},
    {0x62, "MOV H,D", 1, OpGroup::kDataTransfer, "H := D, text as it is"},
    {0x63, "MOV H,E", 1, OpGroup::kDataTransfer, "H := E, text as it is"},
    {0x64, "MOV H,H", 1, OpGroup::kDataTransfer, "no operation"},
    {0x65, "MOV H,L", 1, OpGroup::kDataTransfer, "H := L, text as it is"},
    {0x66, "MOV H,M", 1, OpGroup::kDataTransfer, "H := cell at H,L"},
    {0x67, "MOV H,A", 1, OpGroup::kDataTransfer, "H := A, text as it is"},
    {0x68, "MOV L,B", 1, OpGroup::kDataTransfer, "L := B, text as it is"},
    {0x69, "MOV L,C", 1, OpGroup::kDataTransfer, "L := C, text as it is"},
    {0x6A, "MOV L,D", 1, OpGroup::kDataTransfer, "L := D, text as it is"},
    {0x6B, "MOV L,E", 1, OpGroup::kDataTransfer, "L := E, text as it is"},
    {0x6C, "MOV L,H", 1, OpGroup::kDataTransfer, "L := H, text as it is"},
    {0x6D, "MOV L,L", 1, OpGroup::kDataTransfer, "no operation"},
    {0x6E, "MOV L,M", 1, OpGroup::kDataTransfer, "L := cell at H,L"},
    {0x6F, "MOV L,A", 1, OpGroup::kDataTransfer, "L := A, text as it is"},
    {0x70, "MOV M,B", 1, OpGroup::kDataTransfer, "cell at H,L := B"},
    {0x71, "MOV M,C", 1, OpGroup::kDataTransfer, "cell at H,L := C"},
    {0x72, "MOV M,D", 1, OpGroup::kDataTransfer, "cell at H,L := D"},
    {0x73, "MOV M,E", 1, OpGroup::kDataTransfer, "cell at H,L := E"},
    {0x74, "MOV M,H", 1, OpGroup::kDataTransfer, "cell at H,L := H"},
    {0x75, "MOV M,L", 1, OpGroup::kDataTransfer, "cell at H,L := L"},
    {0x76, "HLT", 1, OpGroup::kStackIoControl, "halt: the run ends at its next step; PC stays"},
    {0x77, "MOV M,A", 1, OpGroup::kDataTransfer, "cell at H,L := A"},
    {0x78, "MOV A,B", 1, OpGroup::kDataTransfer, "A := B, text as it is"},
    {0x79, "MOV A,C", 1, OpGroup::kDataTransfer, "A := C, text as it is"},
    {0x7A, "MOV A,D", 1, OpGroup::kDataTransfer, "A := D, text as it is"},
    {0x7B, "MOV A,E", 1, OpGroup::kDataTransfer, "A := E, text as it is"},
    {0x7C, "MOV A,H", 1, OpGroup::kDataTransfer, "A := H, text as it is"},
    {0x7D, "MOV A,L", 1, OpGroup::kDataTransfer, "A := L, text as it is"},
    {0x7E, "MOV A,M", 1, OpGroup::kDataTransfer, "A := cell at H,L"},
    {0x7F, "MOV A,A", 1, OpGroup::kDataTransfer, "no operation"},
    {0x80, "ADD B", 1, OpGroup::kArithmetic, "A := A + B; all five flags"},
    {0x81, "ADD C", 1, OpGroup::kArithmetic, "A := A + C; all five flags"},
    {0x82, "ADD D", 1, OpGroup::kArithmetic, "A := A + D; all five flags"},
    {0x83, "ADD E", 1, OpGroup::kArithmetic, "A := A + E; all five flags"},
    {0x84, "ADD H", 1, OpGroup::kArithmetic, "A := A + H; all five flags"},
    {0x85, "ADD L", 1, OpGroup::kArithmetic, "A := A + L; all five flags"},
    {0x86, "ADD M", 1, OpGroup::kArithmetic, "A := A + cell at H,L; all five flags"},
    {0x87, "ADD A", 1, OpGroup::kArithmetic, "A := A + A; all five flags"},
    {0x88, "ADC B", 1, OpGroup::kArithmetic, "A := A + B + CY; all five flags"},
    {0x89, "ADC C", 1, OpGroup::kArithmetic, "A := A + C + CY; all five flags"},
    {0x8A, "ADC D", 1, OpGroup::kArithmetic, "A := A + D + CY; all five flags"},
    {0x8B, "ADC E", 1, OpGroup::kArithmetic, "A := A + E + CY; all five flags"},
    {0x8C, "ADC H", 1, OpGroup::kArithmetic, "A := A + H + CY; all five flags"},
    {0x8D, "ADC L", 1, OpGroup::kArithmetic, "A := A + L + CY; all five flags"},
    {0x8E, "ADC M", 1, OpGroup::kArithmetic, "A := A + cell at H,L + CY; all five flags"},
    {0x8F, "ADC A", 1, OpGroup::kArithmetic, "A := A + A + CY; all five flags"},
    {0x90, "SUB B", 1, OpGroup::kArithmetic, "A := A - B; all five flags"},
    {0x91, "SUB C", 1, OpGroup::kArithmetic, "A := A - C; all five flags"},
    {0x92, "SUB D", 1, OpGroup::kArithmetic, "A := A - D; all five flags"},
    {0x93, "SUB E", 1, OpGroup::kArithmetic, "A := A - E; all five flags"},
    {0x94, "SUB H", 1, OpGroup::kArithmetic, "A := A - H; all five flags"},
    {0x95, "SUB L", 1, OpGroup::kArithmetic, "A := A - L; all five flags"},
    {0x96, "SUB M", 1, OpGroup::kArithmetic, "A := A - cell at H,L; all five flags"},
    {0x97, "SUB A", 1, OpGroup::kArithmetic, "A := A - A; all five flags"},
    {0x98, "SBB B", 1, OpGroup::kArithmetic, "A := A - B - CY; all five flags"},
    {0x99, "SBB C", 1, OpGroup::kArithmetic, "A := A - C - CY; all five flags"},
    {0x9A, "SBB D", 1, OpGroup::kArithmetic, "A := A - D - CY; all five flags"},
    {0x9B, "SBB E", 1, OpGroup::kArithmetic, "A := A - E - CY; all five flags"},
    {0x9C, "SBB H", 1, OpGroup::kArithmetic, "A := A - H - CY; all five flags"},
    {0x9D, "SBB L", 1, OpGroup::kArithmetic, "A := A - L - CY; all five flags"},
    {0x9E, "SBB M", 1, OpGroup::kArithmetic, "A := A - cell at H,L - CY; all five flags"},
    {0x9F, "SBB A", 1, OpGroup::kArithmetic, "A := A - A - CY; all five flags"},
    {0xA0, "ANA B", 1, OpGroup::kLogical, "A := A AND B; S, CY 0, AC 1"},
    {0xA1, "ANA C", 1, OpGroup::kLogical, "A := A AND C; S, CY 0, AC 1"},
    {0xA2, "ANA D", 1, OpGroup::kLogical, "A := A AND D; S, CY 0, AC 1"},
    {0xA3, "ANA E", 1, OpGroup::kLogical, "A := A AND E; S, CY 0, AC 1"},
    {0xA4, "ANA H", 1, OpGroup::kLogical, "A := A AND H; S, CY 0, AC 1"},
    {0xA5, "ANA L", 1, OpGroup::kLogical, "A := A AND L; S, CY 0, AC 1"},
    {0xA6, "ANA M", 1, OpGroup::kLogical, "A := A AND cell at H,L; S, CY 0, AC 1"},
    {0xA7, "ANA A", 1, OpGroup::kLogical, "A := A AND A; S, CY 0, AC 1"},
    {0xA8, "XRA B", 1, OpGroup::kLogical, "A := A XOR B; S, CY, AC 0"},
    {0xA9, "XRA C", 1, OpGroup::kLogical, "A := A XOR C; S, CY, AC 0"},
    {0xAA, "XRA D", 1, OpGroup::kLogical, "A := A XOR D; S, CY, AC 0"},
    {0xAB, "XRA E", 1, OpGroup::kLogical, "A := A XOR E; S, CY, AC 0"},
    {0xAC, "XRA H", 1, OpGroup::kLogical, "A := A XOR H; S, CY, AC 0"},
    {0xAD, "XRA L", 1, OpGroup::kLogical, "A := A XOR L; S, CY, AC 0"},
    {0xAE, "XRA M", 1, OpGroup::kLogical, "A := A XOR cell at H,L; S, CY, AC 0"},
    {0xAF, "XRA A", 1, OpGroup::kLogical, "A := A XOR A; S, CY, AC 0"},
    {0xB0, "ORA B", 1, OpGroup::kLogical, "A := A OR B; S, CY, AC 0"},
    {0xB1, "ORA C", 1, OpGroup::kLogical, "A := A OR C; S, CY, AC 0"},
    {0xB2, "ORA D", 1, OpGroup::kLogical, "A := A OR D; S, CY, AC 0"},
    {0xB3, "ORA E", 1, OpGroup::kLogical, "A := A OR E; S, CY, AC 0"},
    {0xB4, "ORA H", 1, OpGroup::kLogical, "A := A OR H; S, CY, AC 0"},
    {0xB5, "ORA L", 1, OpGroup::kLogical, "A := A OR L; S, CY, AC 0"},
    {0xB6, "ORA M", 1, OpGroup::kLogical, "A := A OR cell at H,L; S, CY, AC 0"},
    {0xB7, "ORA A", 1, OpGroup::kLogical, "A := A OR A; S, CY, AC 0"},
    {0xB8, "CMP B", 1, OpGroup::kLogical, "flags of A - B; A unchanged"},
    {0xB9, "CMP C", 1, OpGroup::kLogical, "flags of A - C; A unchanged"},
    {0xBA, "CMP D", 1, OpGroup::kLogical, "flags of A - D; A unchanged"},
    {0xBB, "CMP E", 1, OpGroup::kLogical, "flags of A - E; A unchanged"},
    {0xBC, "CMP H", 1, OpGroup::kLogical, "flags of A - H; A unchanged"},
    {0xBD, "CMP L", 1, OpGroup::kLogical, "flags of A - L; A unchanged"},
    {0xBE, "CMP M", 1, OpGroup::kLogical, "flags of A - cell at H,L; A unchanged"},
    {0xBF, "CMP A", 1, OpGroup::kLogical, "flags of A - A; A unchanged"},
    {0xC0, "RNZ", 1, OpGroup::kBranch, "return if Z = 0"},
    {0xC1, "POP B", 1, OpGroup::kStackIoControl, "B,C := popped data-stack entry"},
    {0xC2, "JNZ a16", 3, OpGroup::kBranch, "jump if Z = 0"},
    {0xC3, "JMP a16", 3, OpGroup::kBranch, "jump"},
    {0xC4, "CNZ a16", 3, OpGroup::kBranch, "call if Z = 0"},
    {0xC5, "PUSH B", 1, OpGroup::kStackIoControl, "push B,C on the data stack"},
    {0xC6, "ADI d8", 2, OpGroup::kArithmetic, "A := A + data byte; all five flags"},
    {0xC7, "RST 0", 1, OpGroup::kBranch, "jump to 2000h; pushes nothing"},
    {0xC8, "RZ", 1, OpGroup::kBranch, "return if Z = 1"},
    {0xC9, "RET", 1, OpGroup::kBranch, "return to the last call"},
    {0xCA, "JZ a16", 3, OpGroup::kBranch, "jump if Z = 1"},
    {0xCC, "CZ a16", 3, OpGroup::kBranch, "call if Z = 1"},
    {0xCD, "CALL a16", 3, OpGroup::kBranch, "call: return address on its own stack"},
    {0xCE, "ACI d8", 2, OpGroup::kArithmetic, "A := A + data byte + CY; all five flags"},
    {0xCF, "RST 1", 1, OpGroup::kBranch, "jump to 2008h; pushes nothing"},
    {0xD0, "RNC", 1, OpGroup::kBranch, "return if CY = 0"},
    {0xD1, "POP D", 1, OpGroup::kStackIoControl, "D,E := popped data-stack entry"},
    {0xD2, "JNC a16", 3, OpGroup::kBranch, "jump if CY = 0"},
    {0xD3, "OUT p8", 2, OpGroup::kStackIoControl, "port := A; ports 18h, 19h drive the panel"},
    {0xD4, "CNC a16", 3, OpGroup::kBranch, "call if CY = 0"},
    {0xD5, "PUSH D", 1, OpGroup::kStackIoControl, "push D,E on the data stack"},
    {0xD6, "SUI d8", 2, OpGroup::kArithmetic, "A := A - data byte; all five flags"},
    {0xD7, "RST 2", 1, OpGroup::kBranch, "jump to 2010h; pushes nothing"},
    {0xD8, "RC", 1, OpGroup::kBranch, "return if CY = 1"},
    {0xDA, "JC a16", 3, OpGroup::kBranch, "jump if CY = 1"},
    {0xDB, "IN p8", 2, OpGroup::kStackIoControl, "A := port (00 if never written)"},
    {0xDC, "CC a16", 3, OpGroup::kBranch, "call if CY = 1"},
    {0xDE, "SBI d8", 2, OpGroup::kArithmetic, "A := A - data byte - CY; all five flags"},
    {0xDF, "RST 3", 1, OpGroup::kBranch, "jump to 2018h; pushes nothing"},
    {0xE0, "RPO", 1, OpGroup::kBranch, "return if P = 0"},
    {0xE1, "POP H", 1, OpGroup::kStackIoControl, "H,L := popped data-stack entry"},
    {0xE2, "JPO a16", 3, OpGroup::kBranch, "jump if P = 0"},
    {0xE3, "XTHL", 1, OpGroup::kStackIoControl, "swap H,L with the top data-stack entry"},
    {0xE4, "CPO a16", 3, OpGroup::kBranch, "call if P = 0"},
    {0xE5, "PUSH H", 1, OpGroup::kStackIoControl, "push H,L on the data stack"},
    {0xE6, "ANI d8", 2, OpGroup::kLogical, "A := A AND data byte; S, CY 0, AC 1"},
    {0xE7, "RST 4", 1, OpGroup::kBranch, "jump to 2020h; pushes nothing"},
    {0xE8, "RPE", 1, OpGroup::kBranch, "return if P = 1"},
    {0xE9, "PCHL", 1, OpGroup::kBranch, "jump to H,L"},
    {0xEA, "JPE a16", 3, OpGroup::kBranch, "jump if P = 1"},
    {0xEB, "XCHG", 1, OpGroup::kDataTransfer, "swap H,L with D,E"},
    {0xEC, "CPE a16", 3, OpGroup::kBranch, "call if P = 1"},
    {0xED, "PAUSE d8", 2, OpGroup::kKitOwn, "pause the run for data tenths of a second"},
    {0xEE, "XRI d8", 2, OpGroup::kLogical, "A := A XOR data byte; S, CY, AC 0"},
    {0xEF, "RST 5", 1, OpGroup::kBranch, "jump to 2028h; pushes nothing"},
    {0xF0, "RP", 1, OpGroup::kBranch, "return if S = 0"},
    {0xF1, "POP PSW", 1, OpGroup::kStackIoControl, "A and flags := popped data-stack entry"},
    {0xF2, "JP a16", 3, OpGroup::kBranch, "jump if S = 0"},
    {0xF3, "DI", 1, OpGroup::kStackIoControl, "no operation"},
    {0xF4, "CP a16", 3, OpGroup::kBranch, "call if S = 0"},
    {0xF5, "PUSH PSW", 1, OpGroup::kStackIoControl, "push A and flags on the data stack"},
    {0xF6, "ORI d8", 2, OpGroup::kLogical, "A := A OR data byte; S, CY, AC 0"},
    {0xF7, "RST 6", 1, OpGroup::kBranch, "jump to 2030h; pushes nothing"},
    {0xF8, "RM", 1, OpGroup::kBranch, "return if S = 1"},
    {0xF9, "SPHL", 1, OpGroup::kStackIoControl, "push H,L on the data stack"},
    {0xFA, "JM a16", 3, OpGroup::kBranch, "jump if S = 1"},
    {0xFB, "EI", 1, OpGroup::kStackIoControl, "no operation"},
    {0xFC, "CM a16", 3, OpGroup::kBranch, "call if S = 1"},
    {0xFD, "MARK", 1, OpGroup::kKitOwn, "numbered marker line in the console"},
    {0xFE, "CPI d8", 2, OpGroup::kLogical, "flags of A - data byte; A unchanged"},
    {0xFF, "RST 7", 1, OpGroup::kBranch, "jump to 2038h; pushes nothing"},
};

static_assert(sizeof(kRows) / sizeof(kRows[0]) == 249, "the kit has 249 instructions");

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct Texts {
  char text[256][3];
  constexpr Texts() : text{} {
    for (int i = 0; i < 256; ++i) {
      text[i][0] = kHexDigits[i >> 4];
      text[i][1] = kHexDigits[i & 15];
      text[i][2] = '\0';
    }
  }
};
constexpr Texts kTexts;

std::array<OpcodeInfo, 256> BuildTable() {
  std::array<OpcodeInfo, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = OpcodeInfo{static_cast<uint8_t>(i), false, kTexts.text[i], "", 0, OpGroup::kNone,
                          "no instruction: error 03"};
  }
  for (const Row& r : kRows) {
    table[r.code] = OpcodeInfo{r.code, true, kTexts.text[r.code], r.mnemonic, r.bytes, r.group, r.summary};
  }
  return table;
}

}  // namespace

const std::array<OpcodeInfo, 256>& OpcodeTable() {
  static const std::array<OpcodeInfo, 256> table = BuildTable();
  return table;
}

const char* GroupName(OpGroup group) {
  switch (group) {
    case OpGroup::kDataTransfer: return "Data transfer";
    case OpGroup::kArithmetic: return "Arithmetic";
    case OpGroup::kLogical: return "Logical";
    case OpGroup::kBranch: return "Branch";
    case OpGroup::kStackIoControl: return "Stack, I/O and machine control";
    case OpGroup::kKitOwn: return "Kit's own";
    case OpGroup::kNone: break;
  }
  return "None";
}

int OpcodeOf(std::string_view text) {
  if (text.size() != 2 || !Hexconverter::IsHexDigit(text[0]) || !Hexconverter::IsHexDigit(text[1])) return -1;
  const int v = Hexconverter::equiNum(text[0]) * 16 + Hexconverter::equiNum(text[1]);
  return OpcodeTable()[v].defined ? v : -1;
}

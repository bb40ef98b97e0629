// The disassembler, from the instruction table (opcodes.h): every byte
// decodes to its mnemonic and operands, numbers in hexadecimal with an H
// suffix and a leading 0 before a letter (MVI A,05H  JMP 2000H
// LXI H,0FF00H  RST 1), and a byte that is no instruction of the model as
// DB 10H. Its text, as source, assembles back to the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "asm/image.h"
#include "isa/opcodes.h"

namespace asm85 {

struct Decoded {
  std::string text;         // "MVI A,05H"; "DB 10H"
  int length = 1;           // bytes it takes, 1 to 3
  bool instruction = true;  // false for DB
};

// The instruction at address; its operand bytes are read at address + 1
// and + 2, past FFFFh at 0000h and 0001h.
Decoded Disassemble(uint16_t address, const ByteReader& read, CpuModel model = CpuModel::kKit);

// "05H", "0FFH": a byte as the disassembler writes it.
std::string HexByte(uint8_t v);
// "2000H", "0FF00H".
std::string HexWord(uint16_t v);

// Every instruction from `from` to `to` (inclusive), one line each:
//   2000  3E 05     MVI A,05H
// An instruction that would run past `to` is cut: its first byte is written
// as DB and the next line decodes from the byte after it.
// With `source`, plain source instead: an ORG line and one statement a
// line, which the assembler turns back into the same bytes.
std::string DisassembleRange(uint16_t from, uint16_t to, const ByteReader& read,
                             CpuModel model = CpuModel::kKit, bool source = false);

}  // namespace asm85

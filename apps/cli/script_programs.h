// The script commands that move programs between files and the kit's
// memory: asm PATH, hexload PATH, hexsave PATH FROM TO. Each gives the one
// line the script prints: "ok N" (the bytes written), or the first error
// ("error: PATH:LINE:COL: MESSAGE" for the assembler, "error: PATH:LINE:
// MESSAGE" for Intel HEX, "error: PATH: MESSAGE" for a file that cannot be
// read or written), in which case memory is unchanged. Paths are taken
// relative to the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "isa/opcodes.h"
#include "memory/dat.h"

namespace cli {

std::string AsmIntoMemory(Dat& dat, const std::string& path, CpuModel model);
std::string HexLoadIntoMemory(Dat& dat, const std::string& path);
// FROM to TO inclusive; from <= to.
std::string HexSaveFromMemory(Dat& dat, const std::string& path, uint16_t from, uint16_t to);

}  // namespace cli

// The script commands that move programs between files and the kit's
// memory: asm PATH, hexload PATH, hexsave PATH FROM TO. Each gives the one
// line the script prints: "ok N" (the cells written, each counted once), or
// the first error ("error: PATH:LINE:COL: MESSAGE" for the assembler,
// "error: PATH:LINE: MESSAGE" for Intel HEX, "error: PATH: MESSAGE" for a
// file that cannot be read or written), in which case memory is unchanged.
// Paths are taken relative to the current directory; the files read are
// regular files within the caps of asm/limits.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isa/opcodes.h"
#include "memory/dat.h"

namespace cli {

std::string AsmIntoMemory(Dat& dat, const std::string& path, CpuModel model);
// A file without its end-of-file record is refused: it may have been cut
// short, and half a program is worse than none.
std::string HexLoadIntoMemory(Dat& dat, const std::string& path);
// FROM to TO inclusive; from <= to. The file is replaced whole or not at
// all; storeFiles (the kit's store and its companions) and the script being
// run are never written.
std::string HexSaveFromMemory(Dat& dat, const std::string& path, uint16_t from, uint16_t to,
                              const std::vector<std::string>& storeFiles = {}, const std::string& script = "");

}  // namespace cli

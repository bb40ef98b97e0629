// Programs into and out of the kit's memory. Bytes go in through the same
// cell writes that keying makes (Dat::save of the four-digit address text
// and the two-digit byte text, as NEXT stores them), so they persist as
// keyed bytes do. Reading creates no cell: a cell never written reads 00,
// as the processor would find it, and a cell whose text is not two
// hexadecimal digits reads as the processor's arithmetic reads it (each
// other character counts as 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "asm/image.h"
#include "memory/dat.h"

namespace asm85 {

// Stores the bytes of the segments, the last one for a cell where they
// overlap; returns how many cells were written.
std::size_t StoreBytes(Dat& dat, const std::vector<Segment>& segments);

// The byte at an address, creating nothing.
uint8_t PeekCell(Dat& dat, uint16_t address);

// PeekCell as a reader for the disassembler and the HEX writer.
ByteReader CellReader(Dat& dat);

}  // namespace asm85

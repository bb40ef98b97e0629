// What the assembler, the disassembler and the Intel HEX reader and writer
// share: bytes at addresses of the 64 KiB space, and a way to read memory.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace asm85 {

// Consecutive bytes from an address on. A segment never runs past FFFFh.
struct Segment {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

// One byte and where it goes.
struct ByteAt {
  uint16_t address;
  uint8_t value;
};

// Reads the byte at an address (the kit's memory, a plain array, a file).
using ByteReader = std::function<uint8_t(uint16_t)>;

// Every byte of the segments, one record each, in segment order.
std::vector<ByteAt> BytesOf(const std::vector<Segment>& segments);

}  // namespace asm85

// How much the program tools take in, so that any input costs bounded work:
// the commands refuse a larger file by its size, before reading it, and the
// assembler and the HEX reader refuse a larger text handed to them.
#pragma once

#include <cstddef>

namespace asm85 {

// A source to assemble: far more than any program of the 64 KiB space
// takes, comments and all.
inline constexpr std::size_t kMaxSourceBytes = std::size_t{8} << 20;  // 8 MiB

// An Intel HEX file: a whole 64 KiB image in one-byte records, CR LF and
// all, is about 1 MiB.
inline constexpr std::size_t kMaxHexBytes = std::size_t{16} << 20;  // 16 MiB

// A binary: the address space.
inline constexpr std::size_t kMaxBinaryBytes = std::size_t{64} << 10;  // 64 KiB

// The errors an assembly lists; the ones after these are counted, not kept.
inline constexpr std::size_t kMaxErrors = 100;

}  // namespace asm85

// Intel HEX, as 8-bit development tools read and write it: lines
// ":LLAAAATT<data>CC", LL data bytes at address AAAA, record type TT (00
// data, 01 end of file, 02 and 04 extended addresses, 03 and 05 start
// addresses), CC the checksum that makes the line's bytes sum to 0 mod 256.
//
// The reader takes any of those records, as long as every byte lands within
// the 64 KiB space; the writer writes 16 data bytes a record, a start
// address as a type 05 record (start linear address), and the end record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/image.h"

namespace asm85 {

struct HexImage {
  // The data records' bytes as runs of consecutive addresses, ascending;
  // where records overlap, the later byte is the one kept.
  std::vector<Segment> segments;
  // From a type 03 or 05 record.
  std::optional<uint16_t> start;
  // Whether the end-of-file record was there: without it the file may have
  // been cut short, and a loader says so.
  bool ended = false;
  // The lines read, when there was no end record.
  int lines = 0;
};

struct HexError {
  int line = 0;  // from 1
  std::string message;
};

// Either an image or the first error, with its line. A byte-order mark
// first and blank lines are skipped; lines after the end-of-file record
// are not read. A text longer than kMaxHexBytes (asm/limits.h) is refused.
struct HexParse {
  std::optional<HexImage> image;
  HexError error;
  bool ok() const { return image.has_value(); }
};

HexParse ParseIntelHex(std::string_view text);

// The segments as Intel HEX, the start record when there is a start, then
// the end record; every line ends with "\n".
std::string WriteIntelHex(const std::vector<Segment>& segments, std::optional<uint16_t> start = std::nullopt);

// Memory from `from` to `to` (inclusive, from <= to) as Intel HEX.
std::string WriteIntelHex(uint16_t from, uint16_t to, const ByteReader& read,
                          std::optional<uint16_t> start = std::nullopt);

}  // namespace asm85

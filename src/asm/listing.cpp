// The assembly's outputs: the listing, the keying list, the binary image.
#include <algorithm>

#include "asm/assembler.h"
#include "asm/lexer.h"

namespace asm85 {

using detail::Hex2;
using detail::Hex4;

std::size_t Assembly::ByteCount() const {
  std::size_t n = 0;
  for (const Segment& s : segments) n += s.bytes.size();
  return n;
}

namespace {

// The source with its tabs expanded to stops every 8 characters.
std::string Expanded(std::string_view s) {
  std::string out;
  int col = 0;
  for (char c : s) {
    if (c == '\t') {
      do {
        out += ' ';
        ++col;
      } while (col % 8 != 0);
    } else {
      out += c;
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++col;
    }
  }
  return out;
}

}  // namespace

std::string ListingText(const Assembly& assembly) {
  constexpr std::size_t kBytesPerLine = 4;
  std::string out = "ADDR  BYTES         LINE  SOURCE\n";
  auto listed = assembly.lines.begin();
  int number = 0;
  ForEachLine(assembly.source, [&](std::string_view text) {
    ++number;
    while (listed != assembly.lines.end() && listed->line < number) ++listed;
    const ListedLine* l = listed != assembly.lines.end() && listed->line == number ? &*listed : nullptr;
    std::string bytes;
    if (l && l->value) bytes = "=";
    for (std::size_t i = 0; l && i < l->bytes.size() && i < kBytesPerLine; ++i) {
      if (i) bytes += ' ';
      bytes += Hex2(l->bytes[i]);
    }
    const std::string shownNumber = std::to_string(number);
    std::string row = (l && l->address ? Hex4(*l->address) : std::string(4, ' ')) + "  " + bytes;
    row.resize(6 + 11 + 2, ' ');
    row += std::string(shownNumber.size() < 5 ? 5 - shownNumber.size() : 0, ' ') + shownNumber + "  " +
           Expanded(text);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += row + "\n";
    for (std::size_t i = kBytesPerLine; l && i < l->bytes.size(); i += kBytesPerLine) {
      std::string more = Hex4(static_cast<uint16_t>(*l->address + i)) + " ";
      for (std::size_t k = i; k < l->bytes.size() && k < i + kBytesPerLine; ++k) more += " " + Hex2(l->bytes[k]);
      out += more + "\n";
    }
  });
  return out;
}

std::string KeyingList(const Assembly& assembly) {
  std::string out;
  for (const Segment& s : assembly.segments) {
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
      out += Hex4(static_cast<uint16_t>(s.address + i)) + " " + Hex2(s.bytes[i]) + "\n";
    }
  }
  return out;
}

std::vector<uint8_t> BinaryImage(const Assembly& assembly, uint16_t* origin) {
  uint32_t lo = 0x10000, hi = 0;
  for (const Segment& s : assembly.segments) {
    if (s.bytes.empty()) continue;
    lo = std::min<uint32_t>(lo, s.address);
    hi = std::max<uint32_t>(hi, s.address + static_cast<uint32_t>(s.bytes.size()));
  }
  if (origin) *origin = lo > 0xFFFF ? 0 : static_cast<uint16_t>(lo);
  if (lo > 0xFFFF) return {};
  std::vector<uint8_t> image(hi - lo, 0);
  for (const Segment& s : assembly.segments) {
    std::copy(s.bytes.begin(), s.bytes.end(), image.begin() + (s.address - lo));
  }
  return image;
}

}  // namespace asm85

#include "asm/kit_memory.h"

#include <string>

namespace asm85 {

std::size_t StoreBytes(Dat& dat, const std::vector<Segment>& segments) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Where bytes overlap, only the last byte for a cell is written: the
  // count is of cells written, each once, in the segments' order.
  std::vector<uint32_t> last(0x10000, 0);
  uint32_t index = 0;
  for (const Segment& s : segments) {
    for (std::size_t i = 0; i < s.bytes.size(); ++i) last[(s.address + i) & 0xFFFF] = ++index;
  }
  std::size_t n = 0;
  index = 0;
  for (const Segment& s : segments) {
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
      const uint32_t address = static_cast<uint32_t>(s.address + i) & 0xFFFF;
      if (last[address] != ++index) continue;
      const uint8_t b = s.bytes[i];
      const char text[2] = {kDigits[b >> 4], kDigits[b & 15]};
      dat.save(Hexconverter::Tohexadecimal4D(static_cast<int32_t>(address)), std::string_view(text, 2));
      ++n;
    }
  }
  return n;
}

uint8_t PeekCell(Dat& dat, uint16_t address) {
  const CellState cell = dat.StateOf(address);
  if (cell.kind == CellState::kNone) return 0;
  if (cell.kind == CellState::kText)
    return static_cast<uint8_t>(Hexconverter::equiNum(cell.text[0]) * 16 + Hexconverter::equiNum(cell.text[1]));
  const engine::PrefEntry* e = dat.store().FindCell(address);
  if (e == nullptr || e->isInt) return 0;
  const std::string& t = e->text;
  switch (t.size()) {
    case 0: return 0;
    case 1: return static_cast<uint8_t>(Hexconverter::equiNum(t[0]));
    case 2: return static_cast<uint8_t>(Hexconverter::equiNum(t[0]) * 16 + Hexconverter::equiNum(t[1]));
    default: return static_cast<uint8_t>(Hexconverter::Tointeger(t));
  }
}

ByteReader CellReader(Dat& dat) {
  return [&dat](uint16_t address) { return PeekCell(dat, address); };
}

}  // namespace asm85

#include "asm/assembler.h"

namespace asm85 {

std::size_t Assembly::ByteCount() const {
  std::size_t n = 0;
  for (const Segment& s : segments) n += s.bytes.size();
  return n;
}

// Being written: every source gives one error for now.
Assembly Assemble(std::string_view, CpuModel) {
  Assembly a;
  a.errors.push_back(Diagnostic{1, 1, "the assembler is not built yet"});
  return a;
}

std::string ListingText(const Assembly&) { return std::string(); }
std::string KeyingList(const Assembly&) { return std::string(); }

std::vector<uint8_t> BinaryImage(const Assembly&, uint16_t* origin) {
  if (origin) *origin = 0;
  return {};
}

}  // namespace asm85

#include "asm/image.h"

namespace asm85 {

std::vector<ByteAt> BytesOf(const std::vector<Segment>& segments) {
  std::vector<ByteAt> out;
  for (const Segment& s : segments) {
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
      out.push_back(ByteAt{static_cast<uint16_t>(s.address + i), s.bytes[i]});
    }
  }
  return out;
}

}  // namespace asm85

#include "asm/intel_hex.h"

#include <algorithm>
#include <array>
#include <memory>

#include "asm/limits.h"

namespace asm85 {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void PutByte(std::string& out, uint8_t v) {
  out += kDigits[v >> 4];
  out += kDigits[v & 15];
}

// One record line: ":" LL AAAA TT data CC.
std::string Record(uint16_t address, uint8_t type, const uint8_t* data, std::size_t n) {
  std::string out = ":";
  uint32_t sum = static_cast<uint32_t>(n) + (address >> 8) + (address & 0xFF) + type;
  PutByte(out, static_cast<uint8_t>(n));
  PutByte(out, static_cast<uint8_t>(address >> 8));
  PutByte(out, static_cast<uint8_t>(address));
  PutByte(out, type);
  for (std::size_t i = 0; i < n; ++i) {
    PutByte(out, data[i]);
    sum += data[i];
  }
  PutByte(out, static_cast<uint8_t>(-sum));
  out += '\n';
  return out;
}

std::string Hex4(uint32_t v) {
  std::string out;
  for (int i = 3; i >= 0; --i) out += kDigits[(v >> (4 * i)) & 15];
  return out;
}

// A character of a line as a message quotes it: a control character or a
// byte past ASCII as an escape, so that no raw byte reaches a terminal.
std::string Quoted(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return "'" + std::string(1, c) + "'";
  if (c == '\r') return "'\\r'";
  if (c == '\t') return "'\\t'";
  return std::string("'\\x") + kDigits[u >> 4] + kDigits[u & 15] + "'";
}

// The 64 KiB that the data records fill, the later byte winning, so that
// a file of any length holds no more than this.
struct Filled {
  std::array<uint8_t, 0x10000> bytes{};
  std::array<bool, 0x10000> written{};
};

std::vector<Segment> RunsOf(const Filled& f) {
  std::vector<Segment> out;
  for (uint32_t a = 0; a < 0x10000;) {
    if (!f.written[a]) {
      ++a;
      continue;
    }
    uint32_t end = a;
    while (end < 0x10000 && f.written[end]) ++end;
    out.push_back(Segment{static_cast<uint16_t>(a), std::vector<uint8_t>(f.bytes.begin() + a, f.bytes.begin() + end)});
    a = end;
  }
  return out;
}

}  // namespace

HexParse ParseIntelHex(std::string_view text) {
  HexImage image;
  auto filled = std::make_unique<Filled>();
  uint32_t base = 0;  // from a type 02 or 04 record
  int line = 0;
  std::size_t at = 0;
  const auto fail = [&](std::string message) {
    HexParse p;
    p.error = HexError{line, std::move(message)};
    return p;
  };
  if (text.size() > kMaxHexBytes) {
    return fail("the text is " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(kMaxHexBytes >> 20) + " MiB that a HEX file may hold");
  }
  // A byte-order mark that an editor put first is no part of line 1.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  const auto done = [&] {
    image.segments = RunsOf(*filled);
    return HexParse{std::move(image), HexError{}};
  };
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    at = end + 1;
    ++line;
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.empty()) continue;
    if (l[0] != ':') return fail("a record starts with ':'");
    const std::string_view digits = l.substr(1);
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (HexValue(digits[i]) < 0) {
        return fail(Quoted(digits[i]) + " at column " + std::to_string(i + 2) + " is not a hexadecimal digit");
      }
    }
    if (digits.size() % 2 != 0) return fail("odd number of hexadecimal digits (" + std::to_string(digits.size()) + ")");
    if (digits.size() < 10) return fail("record too short: a record has at least 5 bytes (length, address, type, checksum)");
    std::vector<uint8_t> bytes(digits.size() / 2);
    uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
      sum += bytes[i];
    }
    const std::size_t n = bytes[0];
    if (bytes.size() != n + 5) {
      return fail("record length " + Hex4(n).substr(2) + "h says " + std::to_string(n) + " data bytes, the line holds " +
                  std::to_string(bytes.size() - 5));
    }
    if ((sum & 0xFF) != 0) {
      const uint8_t want = static_cast<uint8_t>(bytes.back() - sum);
      return fail("bad checksum " + Hex4(bytes.back()).substr(2) + "h, expected " + Hex4(want).substr(2) + "h");
    }
    const uint16_t offset = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    const uint8_t type = bytes[3];
    const uint8_t* data = bytes.data() + 4;
    switch (type) {
      case 0x00: {
        const uint32_t address = base + offset;
        if (n > 0 && address + n - 1 > 0xFFFF) {
          return fail("address past FFFFh: " + std::to_string(n) + " bytes from " +
                      (address > 0xFFFF ? std::to_string(address) + " (" + Hex4(address >> 16) + Hex4(address) + "h)"
                                        : Hex4(address) + "h"));
        }
        for (std::size_t i = 0; i < n; ++i) {
          filled->bytes[address + i] = data[i];
          filled->written[address + i] = true;
        }
        break;
      }
      case 0x01:
        if (n != 0) return fail("an end-of-file record (type 01) has no data");
        image.ended = true;
        return done();
      case 0x02:
      case 0x04: {
        if (n != 2) return fail("an extended address record (type " + Hex4(type).substr(2) + ") has 2 data bytes");
        const uint32_t v = static_cast<uint32_t>(data[0] << 8 | data[1]);
        base = type == 0x02 ? v << 4 : v << 16;
        break;
      }
      case 0x03:
      case 0x05: {
        if (n != 4) return fail("a start address record (type " + Hex4(type).substr(2) + ") has 4 data bytes");
        const uint32_t hi = static_cast<uint32_t>(data[0] << 8 | data[1]);
        const uint32_t lo = static_cast<uint32_t>(data[2] << 8 | data[3]);
        const uint32_t start = type == 0x03 ? (hi << 4) + lo : (hi << 16) | lo;
        if (start > 0xFFFF) return fail("start address past FFFFh");
        image.start = static_cast<uint16_t>(start);
        break;
      }
      default:
        return fail("bad record type " + Hex4(type).substr(2) + "h: expected 00 to 05");
    }
  }
  image.lines = line;
  return done();
}

std::string WriteIntelHex(const std::vector<Segment>& segments, std::optional<uint16_t> start) {
  std::string out;
  for (const Segment& s : segments) {
    for (std::size_t i = 0; i < s.bytes.size(); i += 16) {
      const std::size_t n = std::min<std::size_t>(16, s.bytes.size() - i);
      out += Record(static_cast<uint16_t>(s.address + i), 0x00, s.bytes.data() + i, n);
    }
  }
  if (start) {
    const uint8_t data[4] = {0, 0, static_cast<uint8_t>(*start >> 8), static_cast<uint8_t>(*start)};
    out += Record(0, 0x05, data, 4);
  }
  out += Record(0, 0x01, nullptr, 0);
  return out;
}

std::string WriteIntelHex(uint16_t from, uint16_t to, const ByteReader& read, std::optional<uint16_t> start) {
  Segment s{from, {}};
  for (uint32_t a = from; a <= to; ++a) s.bytes.push_back(read(static_cast<uint16_t>(a)));
  return WriteIntelHex(std::vector<Segment>{s}, start);
}

}  // namespace asm85

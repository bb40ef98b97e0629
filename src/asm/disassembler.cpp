#include "asm/disassembler.h"

namespace asm85 {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

std::string Hex(uint32_t v, int digits) {
  std::string out;
  for (int i = digits - 1; i >= 0; --i) out += kDigits[(v >> (4 * i)) & 15];
  if (out[0] > '9') out.insert(out.begin(), '0');
  return out + "H";
}

// "3E 05   ": the bytes of a line, padded to three.
std::string BytesColumn(const uint8_t* bytes, int n) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    if (i) out += ' ';
    if (i < n) {
      out += kDigits[bytes[i] >> 4];
      out += kDigits[bytes[i] & 15];
    } else {
      out += "  ";
    }
  }
  return out;
}

std::string Address(uint16_t v) {
  std::string out;
  for (int i = 3; i >= 0; --i) out += kDigits[(v >> (4 * i)) & 15];
  return out;
}

}  // namespace

std::string HexByte(uint8_t v) { return Hex(v, 2); }
std::string HexWord(uint16_t v) { return Hex(v, 4); }

Decoded Disassemble(uint16_t address, const ByteReader& read, CpuModel model) {
  const uint8_t code = read(address);
  const OpcodeInfo& op = OpcodeTable(model)[code];
  if (!op.defined) return Decoded{"DB " + HexByte(code), 1, false};
  const uint8_t b1 = op.bytes > 1 ? read(static_cast<uint16_t>(address + 1)) : 0;
  const uint8_t b2 = op.bytes > 2 ? read(static_cast<uint16_t>(address + 2)) : 0;
  const std::string r1 = RegName(op.reg1), r2 = RegName(op.reg2);
  std::string operands;
  switch (op.form) {
    case OperandForm::kNone: break;
    case OperandForm::kReg:
    case OperandForm::kPair: operands = r1; break;
    case OperandForm::kRegReg: operands = r1 + "," + r2; break;
    case OperandForm::kRegD8: operands = r1 + "," + HexByte(b1); break;
    case OperandForm::kPairD16: operands = r1 + "," + HexWord(static_cast<uint16_t>(b2 << 8 | b1)); break;
    case OperandForm::kD8:
    case OperandForm::kPort: operands = HexByte(b1); break;
    case OperandForm::kA16: operands = HexWord(static_cast<uint16_t>(b2 << 8 | b1)); break;
    case OperandForm::kRst: operands = std::to_string(op.rst); break;
    case OperandForm::kPortD8: operands = HexByte(b1) + "," + HexByte(b2); break;
  }
  std::string text = op.name;
  if (!operands.empty()) text += " " + operands;
  return Decoded{text, op.bytes, true};
}

std::string DisassembleRange(uint16_t from, uint16_t to, const ByteReader& read, CpuModel model, bool source) {
  std::string out;
  if (source) out += "\tORG " + HexWord(from) + "\n";
  uint32_t at = from;
  while (at <= to) {
    const uint16_t address = static_cast<uint16_t>(at);
    Decoded d = Disassemble(address, read, model);
    uint8_t bytes[3] = {read(address), 0, 0};
    if (at + d.length - 1 > to) {
      // The instruction runs past the range (or past FFFFh): its first byte
      // alone, as data.
      d = Decoded{"DB " + HexByte(bytes[0]), 1, false};
    }
    for (int i = 1; i < d.length; ++i) bytes[i] = read(static_cast<uint16_t>(address + i));
    if (source) {
      out += "\t" + d.text + "\n";
    } else {
      out += Address(address) + "  " + BytesColumn(bytes, d.length) + "  " + d.text + "\n";
    }
    at += static_cast<uint32_t>(d.length);
  }
  return out;
}

}  // namespace asm85

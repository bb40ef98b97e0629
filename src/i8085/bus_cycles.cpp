#include "i8085/bus_cycles.h"

#include <string_view>

namespace i8085 {

namespace {

struct Access {
  int32_t address;
  int data;
};

constexpr char kHex[] = "0123456789ABCDEF";

void Hex(std::string& out, unsigned v, int digits) {
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 15];
}

}  // namespace

std::string BusRecord::Text() const {
  std::string out;
  for (uint8_t i = 0; i < count; ++i) {
    const BusCycle& c = cycles[i];
    out += CycleName(c.kind);
    if (c.address >= 0) {
      out += ' ';
      Hex(out, static_cast<unsigned>(c.address), 4);
    }
    if (c.data >= 0) {
      out += ' ';
      Hex(out, static_cast<unsigned>(c.data), 2);
    }
    out += ' ';
    out += std::to_string(c.tstates);
    out += '\n';
  }
  return out;
}

void BusProbe::Addresses(const Registers& r) {
  const uint16_t a16 = static_cast<uint16_t>(code_[2] << 8 | code_[1]);
  const uint16_t at[kCells] = {r.hl(),
                               r.bc(),
                               r.de(),
                               static_cast<uint16_t>(r.de() + 1),
                               r.sp,
                               static_cast<uint16_t>(r.sp + 1),
                               static_cast<uint16_t>(r.sp - 1),
                               static_cast<uint16_t>(r.sp - 2),
                               a16,
                               static_cast<uint16_t>(a16 + 1)};
  for (int i = 0; i < kCells; ++i) address_[i] = at[i];
}

BusRecord BusProbe::Assemble(const Registers& after, const uint8_t* written) const {
  BusRecord rec;
  const Registers& b = before_;
  rec.at = b.pc;
  rec.opcode = code_[0];
  const uint64_t t = after.cycles - b.cycles;
  if (t == 0) return rec;

  // An interrupt taken in place of an instruction: the acknowledge, then
  // the return address pushed, high byte first.
  if (after.instructions == b.instructions) {
    rec.interrupt = true;
    rec.Add(CycleKind::kBI, 6, b.pc, -1);
    rec.Add(CycleKind::kMW, 3, address_[kSPm1], written[kSPm1]);
    rec.Add(CycleKind::kMW, 3, address_[kSPm2], written[kSPm2]);
    return rec;
  }

  const uint8_t op = code_[0];
  const OpcodeInfo& info = OpcodeTable(CpuModel::kIntel8085)[op];
  rec.taken = info.tstates != info.tstates_taken && t == info.tstates_taken;
  const std::string_view letters = rec.taken ? info.cycles_taken : info.cycles;

  // The bytes each read and write cycle carries, in bus order.
  Access acc[5];
  int n = 0;
  auto add = [&](int32_t a, int d) {
    if (n < 5) acc[n++] = Access{a, d};
  };
  auto cell = [&](Cell c, bool write) {
    if (!memoryStack_ && (c == kSP || c == kSP1 || c == kSPm1 || c == kSPm2)) {
      add(-1, -1);
    } else {
      add(address_[c], write ? written[c] : read_[c]);
    }
  };
  const uint16_t pc = b.pc;
  auto operand = [&](int i) { add(static_cast<uint16_t>(pc + i), code_[i]); };
  const int dst = (op >> 3) & 7, src = op & 7;

  if (op >= 0x40 && op < 0x80 && op != 0x76) {  // MOV
    if (src == 6) cell(kHL, false);
    if (dst == 6) cell(kHL, true);
  } else if (op >= 0x80 && op < 0xC0) {  // the ALU on a register or M
    if (src == 6) cell(kHL, false);
  } else if (op == 0x34 || op == 0x35) {  // INR M, DCR M
    cell(kHL, false);
    cell(kHL, true);
  } else if (op == 0x36) {  // MVI M
    operand(1);
    cell(kHL, true);
  } else if (op == 0x0A) {
    cell(kBC, false);
  } else if (op == 0x1A) {
    cell(kDE, false);
  } else if (op == 0x02) {
    cell(kBC, true);
  } else if (op == 0x12) {
    cell(kDE, true);
  } else if (op == 0x3A || op == 0x32 || op == 0x2A || op == 0x22) {  // LDA STA LHLD SHLD
    operand(1);
    operand(2);
    const bool write = op == 0x32 || op == 0x22;
    cell(kA16, write);
    if (op == 0x2A || op == 0x22) cell(kA161, write);
  } else if (op == 0xD9 || op == 0xED) {  // SHLX, LHLX
    cell(kDE, op == 0xD9);
    cell(kDE1, op == 0xD9);
  } else if (op == 0xDB || op == 0xD3) {  // IN, OUT: the port on both halves
    operand(1);
    add(code_[1] << 8 | code_[1], after.a());
  } else if (op == 0xE3) {  // XTHL: reads the word, writes H then L back
    cell(kSP, false);
    cell(kSP1, false);
    cell(kSP1, true);
    cell(kSP, true);
  } else if ((op & 0xCF) == 0xC1 || op == 0xC9 || (op & 0xC7) == 0xC0) {  // POP, RET, Rcc
    cell(kSP, false);
    cell(kSP1, false);
  } else if ((op & 0xCF) == 0xC5 || (op & 0xC7) == 0xC7 || op == 0xCB) {  // PUSH, RST, RSTV
    cell(kSPm1, true);
    cell(kSPm2, true);
  } else if (op == 0xCD || (op & 0xC7) == 0xC4) {  // CALL, Ccc
    operand(1);
    operand(2);
    cell(kSPm1, true);
    cell(kSPm2, true);
  } else {
    // The operand bytes of the others (MVI, LXI, the immediates, JMP and
    // the conditional jumps, LDHI, LDSI): as many as the reads want.
    const int len = info.bytes;
    for (int i = 1; i < len; ++i) operand(i);
  }

  int next = 0;
  for (char l : letters) {
    const MachineCycle mc = MachineCycleOf(l);
    switch (mc.kind) {
      case CycleKind::kOF: rec.Add(mc.kind, mc.tstates, pc, op); break;
      case CycleKind::kBI: rec.Add(mc.kind, mc.tstates, -1, -1); break;
      default:
        if (next < n) {
          rec.Add(mc.kind, mc.tstates, acc[next].address, acc[next].data);
          ++next;
        } else {
          rec.Add(mc.kind, mc.tstates, -1, -1);
        }
        break;
    }
  }
  return rec;
}

}  // namespace i8085

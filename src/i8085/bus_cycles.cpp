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


// Where each read and write cycle of an instruction goes, in bus order:
// the cells of BusProbe (the same order), an operand byte, or the port.
enum Src : uint8_t { kHL, kBC, kDE, kDE1, kSP, kSP1, kSPm1, kSPm2, kA16, kA161, kOp1, kOp2, kPort };
struct Use {
  Src src;
  bool write;
};

int UsesOf(uint8_t op, const OpcodeInfo& info, bool kit, Use* out) {
  int n = 0;
  auto use = [&](Src s, bool write = false) {
    if (n < 5) out[n++] = Use{s, write};
  };
  const int dst = (op >> 3) & 7, src = op & 7;
  if (kit && info.group == OpGroup::kKitOwn) {
    for (int i = 1; i < info.bytes; ++i) use(i == 1 ? kOp1 : kOp2);
  } else if (op >= 0x40 && op < 0x80 && op != 0x76) {  // MOV
    if (src == 6) use(kHL);
    if (dst == 6) use(kHL, true);
  } else if (op >= 0x80 && op < 0xC0) {  // the ALU on a register or M
    if (src == 6) use(kHL);
  } else if (op == 0x34 || op == 0x35) {  // INR M, DCR M
    use(kHL);
    use(kHL, true);
  } else if (op == 0x36) {  // MVI M
    use(kOp1);
    use(kHL, true);
  } else if (op == 0x0A) {
    use(kBC);
  } else if (op == 0x1A) {
    use(kDE);
  } else if (op == 0x02) {
    use(kBC, true);
  } else if (op == 0x12) {
    use(kDE, true);
  } else if (op == 0x3A || op == 0x32 || op == 0x2A || op == 0x22) {  // LDA STA LHLD SHLD
    use(kOp1);
    use(kOp2);
    const bool write = op == 0x32 || op == 0x22;
    use(kA16, write);
    if (op == 0x2A || op == 0x22) use(kA161, write);
  } else if (op == 0xD9 || op == 0xED) {  // SHLX, LHLX
    use(kDE, op == 0xD9);
    use(kDE1, op == 0xD9);
  } else if (op == 0xDB || op == 0xD3) {  // IN, OUT: the port on both halves
    use(kOp1);
    use(kPort, op == 0xD3);
  } else if (op == 0xE3) {  // XTHL: reads the word, writes H then L back
    use(kSP);
    use(kSP1);
    use(kSP1, true);
    use(kSP, true);
  } else if ((op & 0xCF) == 0xC1 || op == 0xC9 || (op & 0xC7) == 0xC0) {  // POP, RET, Rcc
    use(kSP);
    use(kSP1);
  } else if ((op & 0xCF) == 0xC5 || (op & 0xC7) == 0xC7 || op == 0xCB) {  // PUSH, RST, RSTV
    use(kSPm1, true);
    use(kSPm2, true);
  } else if (op == 0xCD || (op & 0xC7) == 0xC4) {  // CALL, Ccc
    use(kOp1);
    use(kOp2);
    use(kSPm1, true);
    use(kSPm2, true);
  } else {
    // The operand bytes of the others (MVI, LXI, the immediates, JMP and
    // the conditional jumps, LDHI, LDSI): as many as the reads want.
    for (int i = 1; i < info.bytes; ++i) use(i == 1 ? kOp1 : kOp2);
  }
  return n;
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
    rec.Add(CycleKind::kBI, 6, -1, -1);
    rec.Add(CycleKind::kMW, 3, address_[kSPm1], written[kSPm1]);
    rec.Add(CycleKind::kMW, 3, address_[kSPm2], written[kSPm2]);
    return rec;
  }

  const uint8_t op = code_[0];
  const OpcodeInfo& info = OpcodeTable(CpuModel::kIntel8085)[op];
  rec.taken = info.tstates != info.tstates_taken && t == info.tstates_taken;
  const std::string_view letters = rec.taken ? info.cycles_taken : info.cycles;

  // The bytes each read and write cycle carries, in bus order.
  Use uses[5];
  const int n = UsesOf(op, info, false, uses);
  const uint16_t pc = b.pc;
  Access acc[5];
  for (int i = 0; i < n; ++i) {
    const Use u = uses[i];
    if (u.src == kOp1 || u.src == kOp2) {
      const int k = u.src == kOp1 ? 1 : 2;
      acc[i] = Access{static_cast<uint16_t>(pc + k), code_[k]};
    } else if (u.src == kPort) {
      acc[i] = Access{code_[1] << 8 | code_[1], after.a()};
    } else if (!memoryStack_ && (u.src == Src::kSP || u.src == Src::kSP1 || u.src == Src::kSPm1 || u.src == Src::kSPm2)) {
      acc[i] = Access{-1, -1};
    } else {
      acc[i] = Access{address_[u.src], u.write ? written[u.src] : read_[u.src]};
    }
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

std::vector<SymbolicCycle> SymbolicCycles(uint8_t op, CpuModel model, bool taken, bool answer) {
  std::vector<SymbolicCycle> out;
  const OpcodeInfo& info = OpcodeTable(model)[op];
  if (!info.defined) return out;
  const bool kit = model == CpuModel::kKit;
  Use uses[5];
  const int n = UsesOf(op, info, kit, uses);
  const std::string_view name = info.name;
  const bool word = info.form == OperandForm::kA16 || info.form == OperandForm::kPairD16;
  const std::string r1 = RegName(info.reg1), r2 = RegName(info.reg2);
  // What a write puts on the bus.
  int writes = 0;
  auto written = [&]() -> std::string {
    const int k = writes++;
    if (name == "MOV") return r2;
    if (name == "MVI") return "data";
    if (name == "INR") return "(HL)+1";
    if (name == "DCR") return "(HL)-1";
    if (name == "STA" || name == "STAX") return "A";
    if (name == "SHLD" || name == "SHLX") return k == 0 ? "L" : "H";
    if (name == "XTHL") return k == 0 ? "H" : "L";
    if (name == "OUT") return "A";
    if (name == "PUSH") {
      if (info.reg1 == ::Reg::kPSW) return k == 0 ? "A" : "flags";
      static const char* kLow[] = {"C", "", "E", "", "L"};
      return k == 0 ? r1 : kLow[static_cast<int>(info.reg1)];
    }
    return k == 0 ? "PCH" : "PCL";  // CALL, RST: the return address
  };
  auto read = [&](Src s) -> std::string {
    switch (s) {
      case kHL: return "(HL)";
      case kBC: return "(BC)";
      case kDE: return "(DE)";
      case kDE1: return "(DE+1)";
      case kSP: return "(SP)";
      case kSP1: return "(SP+1)";
      case kA16: return "(a16)";
      case kA161: return "(a16+1)";
      case kPort: return "data in";
      default: return "";
    }
  };
  int next = 0;
  answer = answer && info.form == OperandForm::kRst;
  for (char l : std::string_view(answer ? "AWW" : taken ? info.cycles_taken : info.cycles)) {
    const MachineCycle mc = MachineCycleOf(l);
    SymbolicCycle c{mc.kind, mc.tstates, "", ""};
    if (mc.kind == CycleKind::kINA) {
      c.address = "PC";
      c.data = info.mnemonic;
    } else if (mc.kind == CycleKind::kOF) {
      c.address = "PC";
      c.data = "opcode";
    } else if (mc.kind != CycleKind::kBI && next < n) {
      const Use u = uses[next++];
      static const char* kAddress[] = {"HL", "BC", "DE", "DE+1", "SP", "SP+1", "SP-1", "SP-2",
                                       "a16", "a16+1", "PC+1", "PC+2", "port"};
      c.address = kAddress[u.src];
      if (kit && u.src >= kSP && u.src <= kSPm2) c.address = "kit stack";
      if (u.src == kOp1) {
        c.data = word ? "lo" : info.form == OperandForm::kPort || info.form == OperandForm::kPortD8 ? "port" : "data";
      } else if (u.src == kOp2) {
        c.data = info.form == OperandForm::kPortD8 ? "data" : "hi";
      } else {
        c.data = u.write ? written() : read(u.src);
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace i8085

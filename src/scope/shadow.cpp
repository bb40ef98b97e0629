#include "scope/shadow.h"

#include <string_view>

#include "isa/opcodes.h"
#include "monitor/exact_model.h"

namespace scope {

namespace {

constexpr uint8_t kS = 0x80, kZ = 0x40, kAC = 0x10, kP = 0x04, kCY = 0x01;

uint8_t KitFlags(const Exicuter& x) {
  return static_cast<uint8_t>((x.Sign ? kS : 0) | (x.Zero ? kZ : 0) | (x.AxCy ? kAC : 0) | (x.Par ? kP : 0) |
                              (x.Car ? kCY : 0));
}

std::string Hex(unsigned v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 15];
  return s;
}

// The instructions that write the 8085's stack: their writes are not
// compared with the kit's memory.
bool WritesStack(uint8_t op) {
  return (op & 0xCF) == 0xC5 || (op & 0xC7) == 0xC7 || (op & 0xC7) == 0xC4 || op == 0xCD || op == 0xE3 ||
         op == 0xCB;
}

// The instructions that read a word the kit keeps on one of its stacks.
bool ReadsStack(uint8_t op) { return (op & 0xCF) == 0xC1 || op == 0xC9 || (op & 0xC7) == 0xC0 || op == 0xE3; }

}  // namespace


void Shadow::Sync() {
  for (uint32_t a = 0; a < 0x10000; ++a) board_.mem[a] = KitBoard::ByteOf(x_.memory().PeekCell(static_cast<uint16_t>(a)));
  i8085::Registers r;
  const ShortText* texts[] = {&x_.B, &x_.C, &x_.D, &x_.E, &x_.H, &x_.L, nullptr, &x_.A};
  for (int i = 0; i < 8; ++i)
    if (texts[i]) r.r[i] = KitBoard::ByteOf(*texts[i]);
  r.r[i8085::kF] = static_cast<uint8_t>(KitFlags(x_) | 0x02);
  r.pc = static_cast<uint16_t>(x_.pointer);
  r.sp = 0x0000;
  cpu_.regs = r;
  diverged_.reset();
}

void Shadow::BeforeKitStep() {
  ran_ = false;
  if (diverged_) return;
  at_ = static_cast<uint16_t>(x_.pointer);
  // The kit's program counter and the shadow's agree until they part.
  cpu_.regs.pc = at_;
  op_ = board_.mem[at_];
  sp_ = cpu_.regs.sp;
  // The cells the kit's instruction may write, by its registers now.
  kitTargetCount_ = 0;
  const uint16_t hl = static_cast<uint16_t>(KitBoard::ByteOf(x_.H) << 8 | KitBoard::ByteOf(x_.L));
  const uint16_t a16 = static_cast<uint16_t>(board_.mem[static_cast<uint16_t>(at_ + 2)] << 8 |
                                             board_.mem[static_cast<uint16_t>(at_ + 1)]);
  auto target = [this](uint16_t a) { kitTargets_[kitTargetCount_++] = a; };
  if ((op_ >= 0x70 && op_ <= 0x77 && op_ != 0x76) || op_ == 0x34 || op_ == 0x35 || op_ == 0x36) target(hl);
  if (op_ == 0x02) target(static_cast<uint16_t>(KitBoard::ByteOf(x_.B) << 8 | KitBoard::ByteOf(x_.C)));
  if (op_ == 0x12) target(static_cast<uint16_t>(KitBoard::ByteOf(x_.D) << 8 | KitBoard::ByteOf(x_.E)));
  if (op_ == 0x32 || op_ == 0x22) target(a16);
  if (op_ == 0x22) target(static_cast<uint16_t>(a16 + 1));
  ran_ = true;
}

template <class Note>
void Shadow::Compare(Note&& note) const {
  const i8085::Registers& r = cpu_.regs;
  const std::pair<const char*, const ShortText*> regs[] = {{"A", &x_.A}, {"B", &x_.B}, {"C", &x_.C}, {"D", &x_.D},
                                                             {"E", &x_.E}, {"H", &x_.H}, {"L", &x_.L}};
  const int index[] = {i8085::kA, i8085::kB, i8085::kC, i8085::kD, i8085::kE, i8085::kH, i8085::kL};
  for (int i = 0; i < 7; ++i) {
    const uint8_t kit = KitBoard::ByteOf(*regs[i].second);
    if (kit != r.r[index[i]]) note(regs[i].first, Hex(kit, 2) + "h", Hex(r.r[index[i]], 2) + "h");
  }
  const uint8_t kf = KitFlags(x_), ef = r.f();
  const std::pair<const char*, uint8_t> flags[] = {{"S", kS}, {"Z", kZ}, {"AC", kAC}, {"P", kP}, {"CY", kCY}};
  for (const auto& [name, bit] : flags) {
    if ((kf & bit) != (ef & bit)) note(name, (kf & bit) ? "1" : "0", (ef & bit) ? "1" : "0");
  }
  // The kit's HLT leaves the pointer on the HLT; the 8085's PC is past it.
  const uint16_t kitPc = static_cast<uint16_t>(x_.pointer);
  if (op_ != 0x76 && kitPc != r.pc) note("PC", Hex(kitPc, 4) + "h", Hex(r.pc, 4) + "h");
  // The cells either wrote, outside the 8085's stack.
  auto cell = [&](uint16_t a) {
    const uint8_t kit = KitBoard::ByteOf(x_.memory().PeekCell(a));
    if (kit != board_.mem[a]) note("the cell " + Hex(a, 4) + "h", Hex(kit, 2) + "h", Hex(board_.mem[a], 2) + "h");
  };
  const bool stack = WritesStack(op_);
  if (!stack) {
    for (int i = 0; i < board_.writes; ++i) cell(board_.written[i]);
  }
  for (int i = 0; i < kitTargetCount_; ++i) {
    bool seen = false;
    for (int k = 0; k < board_.writes && !stack; ++k) seen = seen || board_.written[k] == kitTargets_[i];
    if (!seen) cell(kitTargets_[i]);
  }
}

void Shadow::AfterKitStep() {
  if (!ran_ || diverged_) return;
  ran_ = false;
  // The 8085 steps after the kit, so that an IN reads what the kit's did
  // (a device on the bench answers once).
  if (op_ == 0xDB) board_.inValue = KitBoard::ByteOf(x_.A);
  board_.writes = 0;
  cpu_.Step();
  // The two agree at nearly every step: a first look builds no text.
  bool differ = false;
  Compare([&differ](const std::string&, const std::string&, const std::string&) { differ = true; });
  if (!differ) return;
  std::string differs, kitSide, exactSide;
  Compare([&](const std::string& name, const std::string& kit, const std::string& exact) {
    if (!differs.empty()) {
      differs += ", ";
      kitSide += ", ";
      exactSide += ", ";
    }
    differs += name;
    kitSide += name + " = " + kit;
    exactSide += name + " = " + exact;
  });
  diverged_ = Divergence{at_, Explain(op_, differs, kitSide, exactSide)};
}

std::string Shadow::Explain(uint8_t op, const std::string& differs, const std::string& kitSide,
                            const std::string& exactSide) const {
  const OpcodeInfo& kit = OpcodeTable(CpuModel::kKit)[op];
  const OpcodeInfo& exact = OpcodeTable(CpuModel::kIntel8085)[op];
  const std::string_view name = kit.defined ? kit.name : "";
  std::string head = std::string(kit.defined ? kit.mnemonic : exact.mnemonic) + " at " + Hex(at_, 4) + "h: ";
  auto has = [&differs](std::string_view f) {
    std::size_t p = 0;
    while ((p = differs.find(f, p)) != std::string::npos) {
      const bool start = p == 0 || differs[p - 1] == ' ';
      const bool end = p + f.size() == differs.size() || differs[p + f.size()] == ',';
      if (start && end) return true;
      p += f.size();
    }
    return false;
  };
  bool flagsOnly = true;
  for (std::size_t p = 0; p <= differs.size();) {
    std::size_t e = differs.find(", ", p);
    if (e == std::string::npos) e = differs.size();
    const std::string_view item = std::string_view(differs).substr(p, e - p);
    if (item != "S" && item != "Z" && item != "AC" && item != "P" && item != "CY") flagsOnly = false;
    p = e + 2;
  }
  std::string why;
  if (!kit.defined) {
    why = "the kit has no instruction " + Hex(op, 2) + "h (error 03); an 8085 runs " + exact.mnemonic + " there";
  } else if (kit.group == OpGroup::kKitOwn) {
    why = "an instruction of the kit's own; an 8085 runs " + std::string(exact.mnemonic) + " there";
  } else if ((name == "INR" || name == "DCR") && has("CY")) {
    why = std::string("the kit's model sets CY from the ") + (name == "INR" ? "increment" : "decrement") +
          "; an 8085 leaves CY as it was";
  } else if (flagsOnly && (name == "ADD" || name == "ADC" || name == "ADI" || name == "ACI" || name == "INR")) {
    if (has("S")) {
      why = "the kit's model takes S from the unreduced sum, which an addition never makes negative; an 8085 "
            "sets S from bit 7 of the result";
    } else {
      why = "the kit's model tests Z and P on the unreduced sum; an 8085 on the result byte";
    }
  } else if (flagsOnly && (name == "SUB" || name == "SBB" || name == "SUI" || name == "SBI" || name == "CMP" ||
                           name == "CPI" || name == "DCR")) {
    if (has("S")) {
      why = "the kit's model sets S from the borrow; an 8085 sets S from bit 7 of the result";
    } else if (has("AC")) {
      why = "the kit's model sets AC on a borrow out of the low digit; an 8085 sets it on a carry out of bit 3 "
            "of its adder, which adds the complement";
    } else {
      why = "the kit's model tests Z and P on the difference's magnitude; an 8085 on the result byte";
    }
  } else if (flagsOnly && kit.group == OpGroup::kLogical && has("S")) {
    why = "the kit's model clears S after a logical operation; an 8085 sets S from bit 7 of the result";
  } else if (flagsOnly && name == "DAA") {
    why = "the kit's model leaves S, Z and P as they were and never clears AC or CY; an 8085 sets them from the "
          "adjusted byte";
  } else if (name == "RST") {
    why = "the kit's model jumps to " + Hex(0x2000 + kit.rst * 8, 4) + "h and keeps no return address; an 8085 calls " +
          Hex(kit.rst * 8u, 4) + "h";
  } else if (ReadsStack(op)) {
    why = "the kit's model takes the word from its own stack, an 8085 from memory at SP (" + Hex(sp_, 4) +
          "h): " + kitSide + " in the kit, " + exactSide + " in an 8085";
  }
  if (why.empty()) why = "the kit's model leaves " + kitSide + "; an 8085 " + exactSide;
  return head + why;
}

}  // namespace scope

#include "scope/scope.h"

#include "monitor/exact_model.h"
#include "scope/shadow.h"

namespace scope {

namespace {

constexpr uint8_t kS = 0x80, kZ = 0x40, kAC = 0x10, kP = 0x04, kCY = 0x01;

uint8_t KitFlags(const Exicuter& x) {
  return static_cast<uint8_t>((x.Sign ? kS : 0) | (x.Zero ? kZ : 0) | (x.AxCy ? kAC : 0) | (x.Par ? kP : 0) |
                              (x.Car ? kCY : 0));
}

std::string JsonText(std::string_view t) {
  std::string s = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

}  // namespace

Scope::Scope() = default;
Scope::~Scope() = default;

i8085::Registers Scope::KitRegisters(const Exicuter& x) const {
  i8085::Registers r;
  const ShortText* texts[] = {&x.B, &x.C, &x.D, &x.E, &x.H, &x.L, nullptr, &x.A};
  for (int i = 0; i < 8; ++i)
    if (texts[i]) r.r[i] = KitBoard::ByteOf(*texts[i]);
  r.r[i8085::kF] = KitFlags(x);
  r.pc = static_cast<uint16_t>(x.pointer);
  r.cycles = static_cast<uint64_t>(x.cycles);
  return r;
}

void Scope::SessionStarted(Exicuter& x) {
  // A new run or single stepping shows nothing of the one before it.
  bus_ = {};
  flags_.reset();
  ++version_;
  if (shadow_ && x.model == CpuModel::kKit) {
    shadow_->Sync();
    shadowStale_ = false;
  }
}

void Scope::BeforeStep(Exicuter& x, bool single) {
  watching_ = single;
  const bool kit = x.model == CpuModel::kKit;
  if (shadow_ && !kit) shadowStale_ = true;
  if (shadow_ && kit) {
    if (shadowStale_) {
      shadow_->Sync();
      shadowStale_ = false;
    }
    shadow_->BeforeKitStep();
  }
  if (!single) return;
  Dat& dat = x.memory();
  auto peek = [&dat](uint16_t a) { return KitBoard::ByteOf(dat.PeekCell(a)); };
  const i8085::Registers* exact = x.exactModelRegisters();
  const i8085::Registers r = kit || exact == nullptr ? KitRegisters(x) : *exact;
  probe_.Before(r, peek, !kit);
  // What the flags of the instruction start from.
  FlagSnapshot& s = before_;
  s.at = r.pc;
  s.opcode = peek(r.pc);
  s.a = r.a();
  s.f = r.f();
  s.hl = r.hl();
  s.kit = kit;
  const uint8_t op = s.opcode;
  auto reg = [&](int i) -> uint16_t { return i == 6 ? peek(r.hl()) : r.r[static_cast<std::size_t>(i)]; };
  s.operand = 0;
  if (op >= 0x80 && op < 0xC0) {
    s.operand = reg(op & 7);
  } else if ((op & 0xC7) == 0xC6) {
    s.operand = peek(static_cast<uint16_t>(r.pc + 1));
  } else if ((op & 0xC7) == 0x04 || (op & 0xC7) == 0x05) {
    s.operand = reg((op >> 3) & 7);
  } else if ((op & 0xCF) == 0x09) {
    const int pair = (op >> 4) & 3;
    if (pair == 0) s.operand = r.bc();
    if (pair == 1) s.operand = r.de();
    if (pair == 2) s.operand = r.hl();
    if (pair == 3) {
      // The kit adds the top entry of its data stack; the 8085 SP.
      if (!kit) {
        s.operand = r.sp;
      } else if (!x.MPstack.empty()) {
        s.operand = static_cast<uint16_t>(Exicuter::ValueOf(x.MPstack.back()) & 0xFFFF);
      }
    }
  }
}

void Scope::AfterStep(Exicuter& x, bool single) {
  const bool kit = x.model == CpuModel::kKit;
  if (shadow_ && kit) {
    const bool parted = shadow_->diverged().has_value();
    shadow_->AfterKitStep();
    if (parted != shadow_->diverged().has_value()) ++version_;
  }
  if (!single || !watching_) return;
  ++version_;
  watching_ = false;
  Dat& dat = x.memory();
  auto peek = [&dat](uint16_t a) { return KitBoard::ByteOf(dat.PeekCell(a)); };
  const i8085::Registers* exact = x.exactModelRegisters();
  i8085::Registers r = kit || exact == nullptr ? KitRegisters(x) : *exact;
  if (kit) r.instructions = 1;  // the kit takes no interrupt
  bus_ = probe_.After(r, peek);
  // An interrupt taken in place of the instruction sets no flag.
  if (bus_.count == 0 || bus_.interrupt) return;
  if (std::optional<FlagWork> w = WorkOut(before_, r.f(), r.a())) flags_ = std::move(w);
}

void Scope::SetShadow(Exicuter& x, bool on) {
  ++version_;
  x.ObserveRunSteps(on);
  if (!on) {
    shadow_.reset();
    return;
  }
  shadow_ = std::make_unique<Shadow>(x);
  shadowStale_ = false;
}

void Scope::Resync(Exicuter& x) {
  if (!shadow_ || x.model != CpuModel::kKit) return;
  const bool parted = shadow_->diverged().has_value();
  shadow_->Sync();
  shadowStale_ = false;
  if (parted) ++version_;
}

std::string Scope::DivergedJson() const {
  if (!shadow_ || !shadow_->diverged()) return "null";
  const Divergence& d = *shadow_->diverged();
  return "{\"at\":" + std::to_string(d.at) + ",\"what\":" + JsonText(d.what) + "}";
}

}  // namespace scope

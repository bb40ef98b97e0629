// Arithmetic and logic: the instructions choose operands, call a primitive
// and store its result exactly as it comes back (often one digit: "5").
// The flags are the primitives' (see primitives.inl and bin_convert.h);
// only STC and CMC set Car themselves. INR and DCR change Car, as every
// addition and subtraction of the kit does.
#include "kitcpu/kit_model.h"

// The register, memory and immediate forms. The operand is read before A
// is written: for "ADD A" both operands are the text of A.
void KitModel::op_alu_any(AluOp op, ShortText operand) {
  const int32_t a = ValueOfReg(A);
  const int32_t v = ValueOfReg(operand);
  switch (op) {
    case AluOp::kAdd: A = Add(a, v, 0); break;
    case AluOp::kAdc: A = Add(a, v, Car); break;
    case AluOp::kSub: A = Sub(a, v, 0); break;
    case AluOp::kSbb: A = Sub(a, v, Car); break;
    // The logical operations take the low eight bits of each value; the
    // result comes back in the short form ("5"). AxCy is 1 after AND, 0
    // after OR and XOR.
    case AluOp::kAna: A = LogicResult(static_cast<uint32_t>(a & v), 1); break;
    case AluOp::kXra: A = LogicResult(static_cast<uint32_t>(a ^ v), 0); break;
    case AluOp::kOra: A = LogicResult(static_cast<uint32_t>(a | v), 0); break;
    case AluOp::kCmp: Sub(a, v, 0); break;
  }
  pointer = next_;
}

// The same, natively with a path of each operation's own for the common
// case: both texts of two characters, and a carry of 0 or 1 where the
// operation takes one.
template <KitModel::AluOp kOp>
void KitModel::op_alu(ShortText operand) {
#if KIT85_FAST_PATHS
  constexpr uint64_t kTwo = uint64_t{2} << 56;
  constexpr bool kCarry = kOp == AluOp::kAdc || kOp == AluOp::kSbb;
  const uint64_t aw = A.word(), ow = operand.word();
  if (((aw ^ kTwo) | (ow ^ kTwo)) >> 56 == 0 && (!kCarry || static_cast<uint32_t>(Car) < 2)) {
    const int32_t a = ValueOfWord2(static_cast<uint32_t>(aw));
    const int32_t v = ValueOfWord2(static_cast<uint32_t>(ow));
    if constexpr (kOp == AluOp::kAdd) A = AddBytes(*this, a, v, 0);
    if constexpr (kOp == AluOp::kAdc) A = AddBytes(*this, a, v, Car);
    if constexpr (kOp == AluOp::kSub) A = SubBytes(*this, a, v, 0);
    if constexpr (kOp == AluOp::kSbb) A = SubBytes(*this, a, v, Car);
    if constexpr (kOp == AluOp::kAna) A = LogicResult(static_cast<uint32_t>(a & v), 1);
    if constexpr (kOp == AluOp::kXra) A = LogicResult(static_cast<uint32_t>(a ^ v), 0);
    if constexpr (kOp == AluOp::kOra) A = LogicResult(static_cast<uint32_t>(a | v), 0);
    if constexpr (kOp == AluOp::kCmp) SubBytes(*this, a, v, 0);
    pointer = next_;
    return;
  }
#endif
  op_alu_any(kOp, operand);
}

template <KitModel::AluOp kOp>
void KitModel::op_alu_m() {
#if KIT85_FAST_PATHS
  if (ShortText text; QuickLoad(QuickCellOfHL(), text)) return op_alu<kOp>(text);
#endif
  op_alu<kOp>(getMdat());
}

template <KitModel::AluOp kOp>
void KitModel::op_alu_i() {
#if KIT85_FAST_PATHS
  if (uint16_t text; QuickOperand(text)) return op_alu<kOp>(ShortText::Two(text));
#endif
  op_alu<kOp>(Operand(1));
}

// INR and DCR: natively, a register of one or two characters (a counter
// below 10h holds one) the bytes' way.
void KitModel::op_inr(ShortText& r) {
#if KIT85_FAST_PATHS
  if (int32_t v; QuickValue(r, v)) {
    r = AddBytes(*this, v, 1, 0);
    pointer = next_;
    return;
  }
#endif
  op_inr_any(r);
}

void KitModel::op_inr_any(ShortText& r) {
  r = Add(ValueOfReg(r), 1, 0);
  pointer = next_;
}

void KitModel::op_inr_m() {
  SetMdat(Add(ValueOfReg(getMdat()), 1, 0));
  pointer = next_;
}

void KitModel::op_dcr(ShortText& r) {
#if KIT85_FAST_PATHS
  if (int32_t v; QuickValue(r, v)) {
    r = SubBytes(*this, v, 1, 0);
    pointer = next_;
    return;
  }
#endif
  op_dcr_any(r);
}

void KitModel::op_dcr_any(ShortText& r) {
  r = Sub(ValueOfReg(r), 1, 0);
  pointer = next_;
}

void KitModel::op_dcr_m() {
  SetMdat(Sub(ValueOfReg(getMdat()), 1, 0));
  pointer = next_;
}

// After INX and DCX both registers of the pair hold two characters: the
// pair's four widened characters as a value, one up or down, in 16 bits.
void KitModel::op_inx(ShortText& hi, ShortText& lo) {
  SetPair(hi, lo, (ValueOfWord4(PairWord(hi, lo)) + 1) & 0xFFFF);
  pointer = next_;
}

void KitModel::op_dcx(ShortText& hi, ShortText& lo) {
  SetPair(hi, lo, (ValueOfWord4(PairWord(hi, lo)) - 1) & 0xFFFF);
  pointer = next_;
}

void KitModel::op_dad(const ShortText& hi, const ShortText& lo) {
  DAD(hi, lo);
  pointer = next_;
}

void KitModel::op_daa() {
  DAA();
  pointer = next_;
}

// The eight bits of A inverted; no flag changes.
void KitModel::op_cma() {
  A = ByteText(~ValueOfReg(A) & 0xFF);
  pointer = next_;
}

void KitModel::op_stc() {
  Car = 1;
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(pointer);
  line += ": Carry Flag Set to : 1  ";
  board_.Console(line);
  pointer = next_;
}

void KitModel::op_cmc() {
  Car = Car == 1 ? 0 : 1;
  pointer = next_;
}

void KitModel::op_rlc() {
  A = RLC(A);
  pointer = next_;
}

void KitModel::op_rrc() {
  A = RRC(A);
  pointer = next_;
}

void KitModel::op_ral() {
  A = RAL(A);
  pointer = next_;
}

void KitModel::op_rar() {
  A = RAR(A);
  pointer = next_;
}

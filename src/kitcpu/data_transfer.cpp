// Moves between registers, memory and immediate operands; NOP and HLT.
// None of these changes a flag. A register copy keeps the source's text as
// it is ("5" stays "5"); memory always gives two characters, and the store
// widens what is written to it.
#include "kitcpu/kit_model.h"

void KitModel::op_nop() { pointer = next_; }

// The program counter stays on the halt; the run loop ends the run at its
// next step.
void KitModel::op_hlt() {
  board_.Halt();
}

void KitModel::op_mov(ShortText& dst, const ShortText& src) {
  if (&dst != &src) dst = src;
  pointer = next_;
}

void KitModel::op_mov_from_m(ShortText& dst) {
  dst = getMdat();
  pointer = next_;
}

void KitModel::op_mov_to_m(const ShortText& src) {
  SetMdat(src);
  pointer = next_;
}

void KitModel::op_mvi(ShortText& dst) {
  dst = Operand(1);
  pointer = next_;
}

void KitModel::op_mvi_m() {
  SetMdat(Operand(1));
  pointer = next_;
}

void KitModel::op_lxi(ShortText& hi, ShortText& lo) {
  hi = Operand(2);
  lo = Operand(1);
  pointer = next_;
}

void KitModel::op_ldax(const ShortText& hi, const ShortText& lo) {
  A = board_.Load(PairText(hi, lo));
  pointer = next_;
}

void KitModel::op_stax(const ShortText& hi, const ShortText& lo) {
  board_.Save(PairText(hi, lo), A);
  pointer = next_;
}

void KitModel::op_lda() {
  char target[4], cell[2];
  TargetChars(target);
  A = board_.Load(std::string_view(target, 4), cell);
  pointer = next_;
}

void KitModel::op_sta() {
  char target[4];
  TargetChars(target);
  board_.Save(std::string_view(target, 4), A);
  pointer = next_;
}

// The second cell is the first one's address + 1, without leading zeros;
// FFFFh + 1 names cell 0000.
void KitModel::op_lhld() {
  const std::string address = Target();
  L = board_.Load(address);
  Temp_Register = Hexconverter::Tohexadecimal(Hexconverter::Tointeger(address) + 1);
  H = board_.Load(Temp_Register);
  pointer = next_;
}

void KitModel::op_shld() {
  const std::string address = Target();
  board_.Save(address, L);
  Temp_Register = Hexconverter::Tohexadecimal(Hexconverter::Tointeger(address) + 1);
  board_.Save(Temp_Register, H);
  pointer = next_;
}

void KitModel::op_xchg() {
  H.swap(D);
  Temp_Register = L;
  L.swap(E);
  pointer = next_;
}

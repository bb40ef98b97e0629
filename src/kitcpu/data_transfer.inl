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
#if KIT85_FAST_PATHS
  if (QuickLoad(QuickCellOfHL(), dst)) {
    pointer = next_;
    return;
  }
#endif
  op_mov_from_m_any(dst);
}

void KitModel::op_mov_from_m_any(ShortText& dst) {
  dst = getMdat();
  pointer = next_;
}

// The quick way moves the program counter on first, so that the write is
// the last thing done: nothing that the write tells reads it.
void KitModel::op_mov_to_m(const ShortText& src) {
#if KIT85_FAST_PATHS
  if (const int32_t cell = QuickCellOfHL(); cell >= 0) {
    pointer = next_;
    board_.SaveCell(static_cast<uint16_t>(cell), src);
    return;
  }
#endif
  op_mov_to_m_any(src);
}

void KitModel::op_mov_to_m_any(const ShortText& src) {
  SetMdat(src);
  pointer = next_;
}

void KitModel::op_mvi(ShortText& dst) {
#if KIT85_FAST_PATHS
  if (uint16_t text; QuickOperand(text)) {
    dst = ShortText::Two(text);
    pointer = next_;
    return;
  }
#endif
  op_mvi_any(dst);
}

void KitModel::op_mvi_any(ShortText& dst) {
  dst = Operand(1);
  pointer = next_;
}

void KitModel::op_mvi_m() {
  SetMdat(Operand(1));
  pointer = next_;
}

void KitModel::op_lxi(ShortText& hi, ShortText& lo) {
#if KIT85_FAST_PATHS
  if (uint32_t word; QuickTarget(word)) {
    hi = ShortText::Two(static_cast<uint16_t>(word));
    lo = ShortText::Two(static_cast<uint16_t>(word >> 16));
    pointer = next_;
    return;
  }
#endif
  op_lxi_any(hi, lo);
}

void KitModel::op_lxi_any(ShortText& hi, ShortText& lo) {
  hi = Operand(2);
  lo = Operand(1);
  pointer = next_;
}

void KitModel::op_ldax(const ShortText& hi, const ShortText& lo) {
  A = LoadAt(PairWord(hi, lo));
  pointer = next_;
}

void KitModel::op_stax(const ShortText& hi, const ShortText& lo) {
  SaveAt(PairWord(hi, lo), A);
  pointer = next_;
}

void KitModel::op_lda() {
#if KIT85_FAST_PATHS
  if (uint32_t word; QuickTarget(word) && QuickLoad(CellOfWord(word), A)) {
    pointer = next_;
    return;
  }
#endif
  op_lda_any();
}

void KitModel::op_lda_any() {
  A = LoadAt(TargetWord());
  pointer = next_;
}

void KitModel::op_sta() {
#if KIT85_FAST_PATHS
  if (uint32_t word; QuickTarget(word)) {
    if (const int32_t cell = CellOfWord(word); cell >= 0) {
      pointer = next_;
      board_.SaveCell(static_cast<uint16_t>(cell), A);
      return;
    }
  }
#endif
  op_sta_any();
}

void KitModel::op_sta_any() {
  SaveAt(TargetWord(), A);
  pointer = next_;
}

// The second cell is the first one's address + 1, without leading zeros;
// FFFFh + 1 names cell 0000. The address's characters count as digits
// (each one that is no digit as 0), so the second cell is always a
// regular one.
void KitModel::op_lhld() {
  const uint32_t address = TargetWord();
  L = LoadAt(address);
  H = ShortText::Two(board_.LoadWord(static_cast<uint16_t>(ValueOfWord4(address) + 1)));
  pointer = next_;
}

void KitModel::op_shld() {
  const uint32_t address = TargetWord();
  SaveAt(address, L);
  board_.SaveCell(static_cast<uint16_t>(ValueOfWord4(address) + 1), H);
  pointer = next_;
}

void KitModel::op_xchg() {
  H.swap(D);
  L.swap(E);
  pointer = next_;
}

// The dispatch: one case per instruction, each a call of the helper that
// serves its operation. The text is checked first: only two uppercase
// hexadecimal digits naming an instruction select one, so "3e", "3" or a
// text with a blank is undefined, as are 10h, 18h, 28h, 38h, CBh, D9h and
// DDh.
//
// Mnemonics, operand forms and lengths live in the instruction table
// (opcode_rows.h): the length of every instruction comes from there, as
// next_, and the table's tests run every opcode through this switch and
// check where the program counter ends and which operand cells it read.
#include "kitcpu/kit_model.h"
#include "isa/opcode_rows.h"

// The instructions and their primitives, compiled with the switch that
// calls them, so that each case's work can be put in place.
#include "kitcpu/primitives.inl"
#include "kitcpu/data_transfer.inl"
#include "kitcpu/arithmetic.inl"
#include "kitcpu/branch_stack_io.inl"

namespace {

constexpr std::array<uint8_t, 256> kLength = opcode_rows::Lengths(CpuModel::kKit);

}  // namespace

// The bytes that name no instruction have no case below and fall through
// to the undefined opcode.
int16_t KitModel::decode_[0x10000];
const bool KitModel::decodeFilled_ = KitModel::FillDecoder();

bool KitModel::FillDecoder() {
  for (uint32_t w = 0; w < 0x10000; ++w) {
    const int op = Hexconverter::ByteOf(static_cast<char>(w & 0xFF), static_cast<char>(w >> 8));
    decode_[w] = op < 0 ? int16_t{-1} : static_cast<int16_t>(op | kLength[static_cast<std::size_t>(op)] << 8);
  }
  return true;
}

// Each case's call is the last thing it does, so that the switch jumps
// straight into the instruction.
void KitModel::Execute(int op) {
  switch (op & 0xFF) {
    case 0x00: op_nop(); break;
    case 0x01: op_lxi(B, C); break;
    case 0x02: op_stax(B, C); break;
    case 0x03: op_inx(B, C); break;
    case 0x04: op_inr(B); break;
    case 0x05: op_dcr(B); break;
    case 0x06: op_mvi(B); break;
    case 0x07: op_rlc(); break;
    case 0x08: op_preset_port(); break;
    case 0x09: op_dad(B, C); break;
    case 0x0A: op_ldax(B, C); break;
    case 0x0B: op_dcx(B, C); break;
    case 0x0C: op_inr(C); break;
    case 0x0D: op_dcr(C); break;
    case 0x0E: op_mvi(C); break;
    case 0x0F: op_rrc(); break;
    case 0x11: op_lxi(D, E); break;
    case 0x12: op_stax(D, E); break;
    case 0x13: op_inx(D, E); break;
    case 0x14: op_inr(D); break;
    case 0x15: op_dcr(D); break;
    case 0x16: op_mvi(D); break;
    case 0x17: op_ral(); break;
    case 0x19: op_dad(D, E); break;
    case 0x1A: op_ldax(D, E); break;
    case 0x1B: op_dcx(D, E); break;
    case 0x1C: op_inr(E); break;
    case 0x1D: op_dcr(E); break;
    case 0x1E: op_mvi(E); break;
    case 0x1F: op_rar(); break;
    case 0x20: op_rim(); break;
    case 0x21: op_lxi(H, L); break;
    case 0x22: op_shld(); break;
    case 0x23: op_inx(H, L); break;
    case 0x24: op_inr(H); break;
    case 0x25: op_dcr(H); break;
    case 0x26: op_mvi(H); break;
    case 0x27: op_daa(); break;
    case 0x29: op_dad(H, L); break;
    case 0x2A: op_lhld(); break;
    case 0x2B: op_dcx(H, L); break;
    case 0x2C: op_inr(L); break;
    case 0x2D: op_dcr(L); break;
    case 0x2E: op_mvi(L); break;
    case 0x2F: op_cma(); break;
    case 0x30: op_sim(); break;
    case 0x31: op_lxi_sp(); break;
    case 0x32: op_sta(); break;
    case 0x33: op_inx_sp(); break;
    case 0x34: op_inr_m(); break;
    case 0x35: op_dcr_m(); break;
    case 0x36: op_mvi_m(); break;
    case 0x37: op_stc(); break;
    case 0x39: op_dad_sp(); break;
    case 0x3A: op_lda(); break;
    case 0x3B: op_dcx_sp(); break;
    case 0x3C: op_inr(A); break;
    case 0x3D: op_dcr(A); break;
    case 0x3E: op_mvi(A); break;
    case 0x3F: op_cmc(); break;
    case 0x40: op_mov(B, B); break;
    case 0x41: op_mov(B, C); break;
    case 0x42: op_mov(B, D); break;
    case 0x43: op_mov(B, E); break;
    case 0x44: op_mov(B, H); break;
    case 0x45: op_mov(B, L); break;
    case 0x46: op_mov_from_m(B); break;
    case 0x47: op_mov(B, A); break;
    case 0x48: op_mov(C, B); break;
    case 0x49: op_mov(C, C); break;
    case 0x4A: op_mov(C, D); break;
    case 0x4B: op_mov(C, E); break;
    case 0x4C: op_mov(C, H); break;
    case 0x4D: op_mov(C, L); break;
    case 0x4E: op_mov_from_m(C); break;
    case 0x4F: op_mov(C, A); break;
    case 0x50: op_mov(D, B); break;
    case 0x51: op_mov(D, C); break;
    case 0x52: op_mov(D, D); break;
    case 0x53: op_mov(D, E); break;
    case 0x54: op_mov(D, H); break;
    case 0x55: op_mov(D, L); break;
    case 0x56: op_mov_from_m(D); break;
    case 0x57: op_mov(D, A); break;
    case 0x58: op_mov(E, B); break;
    case 0x59: op_mov(E, C); break;
    case 0x5A: op_mov(E, D); break;
    case 0x5B: op_mov(E, E); break;
    case 0x5C: op_mov(E, H); break;
    case 0x5D: op_mov(E, L); break;
    case 0x5E: op_mov_from_m(E); break;
    case 0x5F: op_mov(E, A); break;
    case 0x60: op_mov(H, B); break;
    case 0x61: op_mov(H, C); break;
    case 0x62: op_mov(H, D); break;
    case 0x63: op_mov(H, E); break;
    case 0x64: op_mov(H, H); break;
    case 0x65: op_mov(H, L); break;
    case 0x66: op_mov_from_m(H); break;
    case 0x67: op_mov(H, A); break;
    case 0x68: op_mov(L, B); break;
    case 0x69: op_mov(L, C); break;
    case 0x6A: op_mov(L, D); break;
    case 0x6B: op_mov(L, E); break;
    case 0x6C: op_mov(L, H); break;
    case 0x6D: op_mov(L, L); break;
    case 0x6E: op_mov_from_m(L); break;
    case 0x6F: op_mov(L, A); break;
    case 0x70: op_mov_to_m(B); break;
    case 0x71: op_mov_to_m(C); break;
    case 0x72: op_mov_to_m(D); break;
    case 0x73: op_mov_to_m(E); break;
    case 0x74: op_mov_to_m(H); break;
    case 0x75: op_mov_to_m(L); break;
    case 0x76: op_hlt(); break;
    case 0x77: op_mov_to_m(A); break;
    case 0x78: op_mov(A, B); break;
    case 0x79: op_mov(A, C); break;
    case 0x7A: op_mov(A, D); break;
    case 0x7B: op_mov(A, E); break;
    case 0x7C: op_mov(A, H); break;
    case 0x7D: op_mov(A, L); break;
    case 0x7E: op_mov_from_m(A); break;
    case 0x7F: op_mov(A, A); break;
    case 0x80: op_alu<AluOp::kAdd>(B); break;
    case 0x81: op_alu<AluOp::kAdd>(C); break;
    case 0x82: op_alu<AluOp::kAdd>(D); break;
    case 0x83: op_alu<AluOp::kAdd>(E); break;
    case 0x84: op_alu<AluOp::kAdd>(H); break;
    case 0x85: op_alu<AluOp::kAdd>(L); break;
    case 0x86: op_alu_m<AluOp::kAdd>(); break;
    case 0x87: op_alu<AluOp::kAdd>(A); break;
    case 0x88: op_alu<AluOp::kAdc>(B); break;
    case 0x89: op_alu<AluOp::kAdc>(C); break;
    case 0x8A: op_alu<AluOp::kAdc>(D); break;
    case 0x8B: op_alu<AluOp::kAdc>(E); break;
    case 0x8C: op_alu<AluOp::kAdc>(H); break;
    case 0x8D: op_alu<AluOp::kAdc>(L); break;
    case 0x8E: op_alu_m<AluOp::kAdc>(); break;
    case 0x8F: op_alu<AluOp::kAdc>(A); break;
    case 0x90: op_alu<AluOp::kSub>(B); break;
    case 0x91: op_alu<AluOp::kSub>(C); break;
    case 0x92: op_alu<AluOp::kSub>(D); break;
    case 0x93: op_alu<AluOp::kSub>(E); break;
    case 0x94: op_alu<AluOp::kSub>(H); break;
    case 0x95: op_alu<AluOp::kSub>(L); break;
    case 0x96: op_alu_m<AluOp::kSub>(); break;
    case 0x97: op_alu<AluOp::kSub>(A); break;
    case 0x98: op_alu<AluOp::kSbb>(B); break;
    case 0x99: op_alu<AluOp::kSbb>(C); break;
    case 0x9A: op_alu<AluOp::kSbb>(D); break;
    case 0x9B: op_alu<AluOp::kSbb>(E); break;
    case 0x9C: op_alu<AluOp::kSbb>(H); break;
    case 0x9D: op_alu<AluOp::kSbb>(L); break;
    case 0x9E: op_alu_m<AluOp::kSbb>(); break;
    case 0x9F: op_alu<AluOp::kSbb>(A); break;
    case 0xA0: op_alu<AluOp::kAna>(B); break;
    case 0xA1: op_alu<AluOp::kAna>(C); break;
    case 0xA2: op_alu<AluOp::kAna>(D); break;
    case 0xA3: op_alu<AluOp::kAna>(E); break;
    case 0xA4: op_alu<AluOp::kAna>(H); break;
    case 0xA5: op_alu<AluOp::kAna>(L); break;
    case 0xA6: op_alu_m<AluOp::kAna>(); break;
    case 0xA7: op_alu<AluOp::kAna>(A); break;
    case 0xA8: op_alu<AluOp::kXra>(B); break;
    case 0xA9: op_alu<AluOp::kXra>(C); break;
    case 0xAA: op_alu<AluOp::kXra>(D); break;
    case 0xAB: op_alu<AluOp::kXra>(E); break;
    case 0xAC: op_alu<AluOp::kXra>(H); break;
    case 0xAD: op_alu<AluOp::kXra>(L); break;
    case 0xAE: op_alu_m<AluOp::kXra>(); break;
    case 0xAF: op_alu<AluOp::kXra>(A); break;
    case 0xB0: op_alu<AluOp::kOra>(B); break;
    case 0xB1: op_alu<AluOp::kOra>(C); break;
    case 0xB2: op_alu<AluOp::kOra>(D); break;
    case 0xB3: op_alu<AluOp::kOra>(E); break;
    case 0xB4: op_alu<AluOp::kOra>(H); break;
    case 0xB5: op_alu<AluOp::kOra>(L); break;
    case 0xB6: op_alu_m<AluOp::kOra>(); break;
    case 0xB7: op_alu<AluOp::kOra>(A); break;
    case 0xB8: op_alu<AluOp::kCmp>(B); break;
    case 0xB9: op_alu<AluOp::kCmp>(C); break;
    case 0xBA: op_alu<AluOp::kCmp>(D); break;
    case 0xBB: op_alu<AluOp::kCmp>(E); break;
    case 0xBC: op_alu<AluOp::kCmp>(H); break;
    case 0xBD: op_alu<AluOp::kCmp>(L); break;
    case 0xBE: op_alu_m<AluOp::kCmp>(); break;
    case 0xBF: op_alu<AluOp::kCmp>(A); break;
    case 0xC0: op_ret(Zero == 0); break;
    case 0xC1: op_pop(B, C); break;
    case 0xC2: op_jump(Zero == 0); break;
    case 0xC3: op_jump(true); break;
    case 0xC4: op_call(Zero == 0); break;
    case 0xC5: op_push(B, C); break;
    case 0xC6: op_alu_i<AluOp::kAdd>(); break;
    case 0xC7: op_rst(0); break;
    case 0xC8: op_ret(Zero == 1); break;
    case 0xC9: op_ret(true); break;
    case 0xCA: op_jump(Zero == 1); break;
    case 0xCC: op_call(Zero == 1); break;
    case 0xCD: op_call(true); break;
    case 0xCE: op_alu_i<AluOp::kAdc>(); break;
    case 0xCF: op_rst(1); break;
    case 0xD0: op_ret(Car == 0); break;
    case 0xD1: op_pop(D, E); break;
    case 0xD2: op_jump(Car == 0); break;
    case 0xD3: op_out(); break;
    case 0xD4: op_call(Car == 0); break;
    case 0xD5: op_push(D, E); break;
    case 0xD6: op_alu_i<AluOp::kSub>(); break;
    case 0xD7: op_rst(2); break;
    case 0xD8: op_ret(Car == 1); break;
    case 0xDA: op_jump(Car == 1); break;
    case 0xDB: op_in(); break;
    case 0xDC: op_call(Car == 1); break;
    case 0xDE: op_alu_i<AluOp::kSbb>(); break;
    case 0xDF: op_rst(3); break;
    case 0xE0: op_ret(Par == 0); break;
    case 0xE1: op_pop(H, L); break;
    case 0xE2: op_jump(Par == 0); break;
    case 0xE3: op_xthl(); break;
    case 0xE4: op_call(Par == 0); break;
    case 0xE5: op_push(H, L); break;
    case 0xE6: op_alu_i<AluOp::kAna>(); break;
    case 0xE7: op_rst(4); break;
    case 0xE8: op_ret(Par == 1); break;
    case 0xE9: op_pchl(); break;
    case 0xEA: op_jump(Par == 1); break;
    case 0xEB: op_xchg(); break;
    case 0xEC: op_call(Par == 1); break;
    case 0xED: op_pause(); break;
    case 0xEE: op_alu_i<AluOp::kXra>(); break;
    case 0xEF: op_rst(5); break;
    case 0xF0: op_ret(Sign == 0); break;
    case 0xF1: op_pop_psw(); break;
    case 0xF2: op_jump(Sign == 0); break;
    case 0xF3: op_nop(); break;
    case 0xF4: op_call(Sign == 0); break;
    case 0xF5: op_push_psw(); break;
    case 0xF6: op_alu_i<AluOp::kOra>(); break;
    case 0xF7: op_rst(6); break;
    case 0xF8: op_ret(Sign == 1); break;
    case 0xF9: op_sphl(); break;
    case 0xFA: op_jump(Sign == 1); break;
    case 0xFB: op_nop(); break;
    case 0xFC: op_call(Sign == 1); break;
    case 0xFD: op_mark(); break;
    case 0xFE: op_alu_i<AluOp::kCmp>(); break;
    case 0xFF: op_rst(7); break;
    default: Undefined(); break;
  }
}

// Dat widens the address as Tohexadecimal4D does: past FFFFh the operand
// comes from cell 0000.
uint16_t KitModel::OperandWordFar(int32_t address) {
  char chars[2];
  board_.Load(AddressText(address), chars);
  uint16_t w;
  std::memcpy(&w, chars, 2);
  return w;
}

ShortText KitModel::LoadAtText(uint32_t address) {
  char text[4], cell[2];
  std::memcpy(text, &address, 4);
  return ShortText(board_.Load(std::string_view(text, 4), cell));
}

void KitModel::SaveAtText(uint32_t address, std::string_view value) {
  char text[4];
  std::memcpy(text, &address, 4);
  board_.Save(std::string_view(text, 4), value);
}

void KitModel::PairChars(std::string_view hi, std::string_view lo, char out[4]) {
  // hexformatter2d of each: one character gets a leading "0", two stay,
  // any other length is "00". Put together as one word.
  const auto widen = [](std::string_view t, uint32_t& word, int shift) {
    const char c0 = t.size() == 2 ? t[0] : '0';
    const char c1 = t.size() == 2 ? t[1] : t.size() == 1 ? t[0] : '0';
    word |= (static_cast<uint32_t>(static_cast<unsigned char>(c0)) |
             static_cast<uint32_t>(static_cast<unsigned char>(c1)) << 8)
            << shift;
  };
  uint32_t word = 0;
  widen(hi, word, 0);
  widen(lo, word, 16);
  std::memcpy(out, &word, 4);
}

int32_t KitModel::ValueOfOther(uint64_t word) {
  ShortText text;
  text.set_word(word);
  return text.empty() ? 0 : Hexconverter::Tointeger(text.view());
}

ShortText KitModel::getMdat() { return LoadAt(PairWord(H, L)); }

void KitModel::SetMdat(const ShortText& dat) { SaveAt(PairWord(H, L), dat); }

void KitModel::Undefined() {
  board_.Error("03", "\nError: Hexcode error at : " + Hexconverter::Tohexadecimal4D(pointer));
  pointer = 0x10000;
}

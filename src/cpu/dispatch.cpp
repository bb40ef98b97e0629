// The dispatch: one case per instruction, each a call of the helper that
// serves its operation, the mnemonic beside it. The text is checked first:
// only two uppercase hexadecimal digits naming an instruction select one,
// so "3e", "3" or a text with a blank is undefined, as are 10h, 18h, 28h,
// 38h, CBh, D9h and DDh.
#include "cpu/exicuter.h"
#include "cpu/opcodes.h"

namespace {

// The byte of an opcode text of two uppercase hexadecimal digits, or -1.
// The bytes that name no instruction have no case below and fall through
// to the undefined opcode (the instruction table's tests check that the
// cases and the table agree).
inline int OpcodeByte(std::string_view opcd) {
  if (opcd.size() != 2) return -1;
  const char c0 = opcd[0], c1 = opcd[1];
  if (!Hexconverter::IsHexDigit(c0) || !Hexconverter::IsHexDigit(c1)) return -1;
  return Hexconverter::equiNum(c0) * 16 + Hexconverter::equiNum(c1);
}

}  // namespace

void Exicuter::exe(std::string_view opcd) {
  switch (OpcodeByte(opcd)) {
    case 0x00: op_nop(); break;                           // NOP
    case 0x01: op_lxi(B, C); break;                       // LXI B,d16
    case 0x02: op_stax(B, C); break;                      // STAX B
    case 0x03: op_inx(B, C); break;                       // INX B
    case 0x04: op_inr(B); break;                          // INR B
    case 0x05: op_dcr(B); break;                          // DCR B
    case 0x06: op_mvi(B); break;                          // MVI B,d8
    case 0x07: op_rlc(); break;                           // RLC
    case 0x08: op_preset_port(); break;                   // PORT p8,d8
    case 0x09: op_dad(B, C); break;                       // DAD B
    case 0x0A: op_ldax(B, C); break;                      // LDAX B
    case 0x0B: op_dcx(B, C); break;                       // DCX B
    case 0x0C: op_inr(C); break;                          // INR C
    case 0x0D: op_dcr(C); break;                          // DCR C
    case 0x0E: op_mvi(C); break;                          // MVI C,d8
    case 0x0F: op_rrc(); break;                           // RRC
    case 0x11: op_lxi(D, E); break;                       // LXI D,d16
    case 0x12: op_stax(D, E); break;                      // STAX D
    case 0x13: op_inx(D, E); break;                       // INX D
    case 0x14: op_inr(D); break;                          // INR D
    case 0x15: op_dcr(D); break;                          // DCR D
    case 0x16: op_mvi(D); break;                          // MVI D,d8
    case 0x17: op_ral(); break;                           // RAL
    case 0x19: op_dad(D, E); break;                       // DAD D
    case 0x1A: op_ldax(D, E); break;                      // LDAX D
    case 0x1B: op_dcx(D, E); break;                       // DCX D
    case 0x1C: op_inr(E); break;                          // INR E
    case 0x1D: op_dcr(E); break;                          // DCR E
    case 0x1E: op_mvi(E); break;                          // MVI E,d8
    case 0x1F: op_rar(); break;                           // RAR
    case 0x20: op_rim(); break;                           // RIM
    case 0x21: op_lxi(H, L); break;                       // LXI H,d16
    case 0x22: op_shld(); break;                          // SHLD a16
    case 0x23: op_inx(H, L); break;                       // INX H
    case 0x24: op_inr(H); break;                          // INR H
    case 0x25: op_dcr(H); break;                          // DCR H
    case 0x26: op_mvi(H); break;                          // MVI H,d8
    case 0x27: op_daa(); break;                           // DAA
    case 0x29: op_dad(H, L); break;                       // DAD H
    case 0x2A: op_lhld(); break;                          // LHLD a16
    case 0x2B: op_dcx(H, L); break;                       // DCX H
    case 0x2C: op_inr(L); break;                          // INR L
    case 0x2D: op_dcr(L); break;                          // DCR L
    case 0x2E: op_mvi(L); break;                          // MVI L,d8
    case 0x2F: op_cma(); break;                           // CMA
    case 0x30: op_sim(); break;                           // SIM
    case 0x31: op_lxi_sp(); break;                        // LXI SP,d16
    case 0x32: op_sta(); break;                           // STA a16
    case 0x33: op_inx_sp(); break;                        // INX SP
    case 0x34: op_inr_m(); break;                         // INR M
    case 0x35: op_dcr_m(); break;                         // DCR M
    case 0x36: op_mvi_m(); break;                         // MVI M,d8
    case 0x37: op_stc(); break;                           // STC
    case 0x39: op_dad_sp(); break;                        // DAD SP
    case 0x3A: op_lda(); break;                           // LDA a16
    case 0x3B: op_dcx_sp(); break;                        // DCX SP
    case 0x3C: op_inr(A); break;                          // INR A
    case 0x3D: op_dcr(A); break;                          // DCR A
    case 0x3E: op_mvi(A); break;                          // MVI A,d8
    case 0x3F: op_cmc(); break;                           // CMC
    case 0x40: op_mov(B, B); break;                       // MOV B,B
    case 0x41: op_mov(B, C); break;                       // MOV B,C
    case 0x42: op_mov(B, D); break;                       // MOV B,D
    case 0x43: op_mov(B, E); break;                       // MOV B,E
    case 0x44: op_mov(B, H); break;                       // MOV B,H
    case 0x45: op_mov(B, L); break;                       // MOV B,L
    case 0x46: op_mov_from_m(B); break;                   // MOV B,M
    case 0x47: op_mov(B, A); break;                       // MOV B,A
    case 0x48: op_mov(C, B); break;                       // MOV C,B
    case 0x49: op_mov(C, C); break;                       // MOV C,C
    case 0x4A: op_mov(C, D); break;                       // MOV C,D
    case 0x4B: op_mov(C, E); break;                       // MOV C,E
    case 0x4C: op_mov(C, H); break;                       // MOV C,H
    case 0x4D: op_mov(C, L); break;                       // MOV C,L
    case 0x4E: op_mov_from_m(C); break;                   // MOV C,M
    case 0x4F: op_mov(C, A); break;                       // MOV C,A
    case 0x50: op_mov(D, B); break;                       // MOV D,B
    case 0x51: op_mov(D, C); break;                       // MOV D,C
    case 0x52: op_mov(D, D); break;                       // MOV D,D
    case 0x53: op_mov(D, E); break;                       // MOV D,E
    case 0x54: op_mov(D, H); break;                       // MOV D,H
    case 0x55: op_mov(D, L); break;                       // MOV D,L
    case 0x56: op_mov_from_m(D); break;                   // MOV D,M
    case 0x57: op_mov(D, A); break;                       // MOV D,A
    case 0x58: op_mov(E, B); break;                       // MOV E,B
    case 0x59: op_mov(E, C); break;                       // MOV E,C
    case 0x5A: op_mov(E, D); break;                       // MOV E,D
    case 0x5B: op_mov(E, E); break;                       // MOV E,E
    case 0x5C: op_mov(E, H); break;                       // MOV E,H
    case 0x5D: op_mov(E, L); break;                       // MOV E,L
    case 0x5E: op_mov_from_m(E); break;                   // MOV E,M
    case 0x5F: op_mov(E, A); break;                       // MOV E,A
    case 0x60: op_mov(H, B); break;                       // MOV H,B
    case 0x61: op_mov(H, C); break;                       // MOV H,C
    case 0x62: op_mov(H, D); break;                       // MOV H,D
    case 0x63: op_mov(H, E); break;                       // MOV H,E
    case 0x64: op_mov(H, H); break;                       // MOV H,H
    case 0x65: op_mov(H, L); break;                       // MOV H,L
    case 0x66: op_mov_from_m(H); break;                   // MOV H,M
    case 0x67: op_mov(H, A); break;                       // MOV H,A
    case 0x68: op_mov(L, B); break;                       // MOV L,B
    case 0x69: op_mov(L, C); break;                       // MOV L,C
    case 0x6A: op_mov(L, D); break;                       // MOV L,D
    case 0x6B: op_mov(L, E); break;                       // MOV L,E
    case 0x6C: op_mov(L, H); break;                       // MOV L,H
    case 0x6D: op_mov(L, L); break;                       // MOV L,L
    case 0x6E: op_mov_from_m(L); break;                   // MOV L,M
    case 0x6F: op_mov(L, A); break;                       // MOV L,A
    case 0x70: op_mov_to_m(B); break;                     // MOV M,B
    case 0x71: op_mov_to_m(C); break;                     // MOV M,C
    case 0x72: op_mov_to_m(D); break;                     // MOV M,D
    case 0x73: op_mov_to_m(E); break;                     // MOV M,E
    case 0x74: op_mov_to_m(H); break;                     // MOV M,H
    case 0x75: op_mov_to_m(L); break;                     // MOV M,L
    case 0x76: op_hlt(); break;                           // HLT
    case 0x77: op_mov_to_m(A); break;                     // MOV M,A
    case 0x78: op_mov(A, B); break;                       // MOV A,B
    case 0x79: op_mov(A, C); break;                       // MOV A,C
    case 0x7A: op_mov(A, D); break;                       // MOV A,D
    case 0x7B: op_mov(A, E); break;                       // MOV A,E
    case 0x7C: op_mov(A, H); break;                       // MOV A,H
    case 0x7D: op_mov(A, L); break;                       // MOV A,L
    case 0x7E: op_mov_from_m(A); break;                   // MOV A,M
    case 0x7F: op_mov(A, A); break;                       // MOV A,A
    case 0x80: op_alu(AluOp::kAdd, B, 1); break;          // ADD B
    case 0x81: op_alu(AluOp::kAdd, C, 1); break;          // ADD C
    case 0x82: op_alu(AluOp::kAdd, D, 1); break;          // ADD D
    case 0x83: op_alu(AluOp::kAdd, E, 1); break;          // ADD E
    case 0x84: op_alu(AluOp::kAdd, H, 1); break;          // ADD H
    case 0x85: op_alu(AluOp::kAdd, L, 1); break;          // ADD L
    case 0x86: op_alu(AluOp::kAdd, getMdat(), 1); break;  // ADD M
    case 0x87: op_alu(AluOp::kAdd, A, 1); break;          // ADD A
    case 0x88: op_alu(AluOp::kAdc, B, 1); break;          // ADC B
    case 0x89: op_alu(AluOp::kAdc, C, 1); break;          // ADC C
    case 0x8A: op_alu(AluOp::kAdc, D, 1); break;          // ADC D
    case 0x8B: op_alu(AluOp::kAdc, E, 1); break;          // ADC E
    case 0x8C: op_alu(AluOp::kAdc, H, 1); break;          // ADC H
    case 0x8D: op_alu(AluOp::kAdc, L, 1); break;          // ADC L
    case 0x8E: op_alu(AluOp::kAdc, getMdat(), 1); break;  // ADC M
    case 0x8F: op_alu(AluOp::kAdc, A, 1); break;          // ADC A
    case 0x90: op_alu(AluOp::kSub, B, 1); break;          // SUB B
    case 0x91: op_alu(AluOp::kSub, C, 1); break;          // SUB C
    case 0x92: op_alu(AluOp::kSub, D, 1); break;          // SUB D
    case 0x93: op_alu(AluOp::kSub, E, 1); break;          // SUB E
    case 0x94: op_alu(AluOp::kSub, H, 1); break;          // SUB H
    case 0x95: op_alu(AluOp::kSub, L, 1); break;          // SUB L
    case 0x96: op_alu(AluOp::kSub, getMdat(), 1); break;  // SUB M
    case 0x97: op_alu(AluOp::kSub, A, 1); break;          // SUB A
    case 0x98: op_alu(AluOp::kSbb, B, 1); break;          // SBB B
    case 0x99: op_alu(AluOp::kSbb, C, 1); break;          // SBB C
    case 0x9A: op_alu(AluOp::kSbb, D, 1); break;          // SBB D
    case 0x9B: op_alu(AluOp::kSbb, E, 1); break;          // SBB E
    case 0x9C: op_alu(AluOp::kSbb, H, 1); break;          // SBB H
    case 0x9D: op_alu(AluOp::kSbb, L, 1); break;          // SBB L
    case 0x9E: op_alu(AluOp::kSbb, getMdat(), 1); break;  // SBB M
    case 0x9F: op_alu(AluOp::kSbb, A, 1); break;          // SBB A
    case 0xA0: op_alu(AluOp::kAna, B, 1); break;          // ANA B
    case 0xA1: op_alu(AluOp::kAna, C, 1); break;          // ANA C
    case 0xA2: op_alu(AluOp::kAna, D, 1); break;          // ANA D
    case 0xA3: op_alu(AluOp::kAna, E, 1); break;          // ANA E
    case 0xA4: op_alu(AluOp::kAna, H, 1); break;          // ANA H
    case 0xA5: op_alu(AluOp::kAna, L, 1); break;          // ANA L
    case 0xA6: op_alu(AluOp::kAna, getMdat(), 1); break;  // ANA M
    case 0xA7: op_alu(AluOp::kAna, A, 1); break;          // ANA A
    case 0xA8: op_alu(AluOp::kXra, B, 1); break;          // XRA B
    case 0xA9: op_alu(AluOp::kXra, C, 1); break;          // XRA C
    case 0xAA: op_alu(AluOp::kXra, D, 1); break;          // XRA D
    case 0xAB: op_alu(AluOp::kXra, E, 1); break;          // XRA E
    case 0xAC: op_alu(AluOp::kXra, H, 1); break;          // XRA H
    case 0xAD: op_alu(AluOp::kXra, L, 1); break;          // XRA L
    case 0xAE: op_alu(AluOp::kXra, getMdat(), 1); break;  // XRA M
    case 0xAF: op_alu(AluOp::kXra, A, 1); break;          // XRA A
    case 0xB0: op_alu(AluOp::kOra, B, 1); break;          // ORA B
    case 0xB1: op_alu(AluOp::kOra, C, 1); break;          // ORA C
    case 0xB2: op_alu(AluOp::kOra, D, 1); break;          // ORA D
    case 0xB3: op_alu(AluOp::kOra, E, 1); break;          // ORA E
    case 0xB4: op_alu(AluOp::kOra, H, 1); break;          // ORA H
    case 0xB5: op_alu(AluOp::kOra, L, 1); break;          // ORA L
    case 0xB6: op_alu(AluOp::kOra, getMdat(), 1); break;  // ORA M
    case 0xB7: op_alu(AluOp::kOra, A, 1); break;          // ORA A
    case 0xB8: op_alu(AluOp::kCmp, B, 1); break;          // CMP B
    case 0xB9: op_alu(AluOp::kCmp, C, 1); break;          // CMP C
    case 0xBA: op_alu(AluOp::kCmp, D, 1); break;          // CMP D
    case 0xBB: op_alu(AluOp::kCmp, E, 1); break;          // CMP E
    case 0xBC: op_alu(AluOp::kCmp, H, 1); break;          // CMP H
    case 0xBD: op_alu(AluOp::kCmp, L, 1); break;          // CMP L
    case 0xBE: op_alu(AluOp::kCmp, getMdat(), 1); break;  // CMP M
    case 0xBF: op_alu(AluOp::kCmp, A, 1); break;          // CMP A
    case 0xC0: op_ret(Zero == 0); break;                  // RNZ
    case 0xC1: op_pop(B, C); break;                       // POP B
    case 0xC2: op_jump(Zero == 0); break;                 // JNZ a16
    case 0xC3: op_jump(true); break;                      // JMP a16
    case 0xC4: op_call(Zero == 0); break;                 // CNZ a16
    case 0xC5: op_push(B, C); break;                      // PUSH B
    case 0xC6: op_alu(AluOp::kAdd, Operand(1), 2); break; // ADI d8
    case 0xC7: op_rst(0); break;                          // RST 0
    case 0xC8: op_ret(Zero == 1); break;                  // RZ
    case 0xC9: op_ret(true); break;                       // RET
    case 0xCA: op_jump(Zero == 1); break;                 // JZ a16
    case 0xCC: op_call(Zero == 1); break;                 // CZ a16
    case 0xCD: op_call(true); break;                      // CALL a16
    case 0xCE: op_alu(AluOp::kAdc, Operand(1), 2); break; // ACI d8
    case 0xCF: op_rst(1); break;                          // RST 1
    case 0xD0: op_ret(Car == 0); break;                   // RNC
    case 0xD1: op_pop(D, E); break;                       // POP D
    case 0xD2: op_jump(Car == 0); break;                  // JNC a16
    case 0xD3: op_out(); break;                           // OUT p8
    case 0xD4: op_call(Car == 0); break;                  // CNC a16
    case 0xD5: op_push(D, E); break;                      // PUSH D
    case 0xD6: op_alu(AluOp::kSub, Operand(1), 2); break; // SUI d8
    case 0xD7: op_rst(2); break;                          // RST 2
    case 0xD8: op_ret(Car == 1); break;                   // RC
    case 0xDA: op_jump(Car == 1); break;                  // JC a16
    case 0xDB: op_in(); break;                            // IN p8
    case 0xDC: op_call(Car == 1); break;                  // CC a16
    case 0xDE: op_alu(AluOp::kSbb, Operand(1), 2); break; // SBI d8
    case 0xDF: op_rst(3); break;                          // RST 3
    case 0xE0: op_ret(Par == 0); break;                   // RPO
    case 0xE1: op_pop(H, L); break;                       // POP H
    case 0xE2: op_jump(Par == 0); break;                  // JPO a16
    case 0xE3: op_xthl(); break;                          // XTHL
    case 0xE4: op_call(Par == 0); break;                  // CPO a16
    case 0xE5: op_push(H, L); break;                      // PUSH H
    case 0xE6: op_alu(AluOp::kAna, Operand(1), 2); break; // ANI d8
    case 0xE7: op_rst(4); break;                          // RST 4
    case 0xE8: op_ret(Par == 1); break;                   // RPE
    case 0xE9: op_pchl(); break;                          // PCHL
    case 0xEA: op_jump(Par == 1); break;                  // JPE a16
    case 0xEB: op_xchg(); break;                          // XCHG
    case 0xEC: op_call(Par == 1); break;                  // CPE a16
    case 0xED: op_pause(); break;                         // PAUSE d8
    case 0xEE: op_alu(AluOp::kXra, Operand(1), 2); break; // XRI d8
    case 0xEF: op_rst(5); break;                          // RST 5
    case 0xF0: op_ret(Sign == 0); break;                  // RP
    case 0xF1: op_pop_psw(); break;                       // POP PSW
    case 0xF2: op_jump(Sign == 0); break;                 // JP a16
    case 0xF3: op_nop(); break;                           // DI
    case 0xF4: op_call(Sign == 0); break;                 // CP a16
    case 0xF5: op_push_psw(); break;                      // PUSH PSW
    case 0xF6: op_alu(AluOp::kOra, Operand(1), 2); break; // ORI d8
    case 0xF7: op_rst(6); break;                          // RST 6
    case 0xF8: op_ret(Sign == 1); break;                  // RM
    case 0xF9: op_sphl(); break;                          // SPHL
    case 0xFA: op_jump(Sign == 1); break;                 // JM a16
    case 0xFB: op_nop(); break;                           // EI
    case 0xFC: op_call(Sign == 1); break;                 // CM a16
    case 0xFD: op_mark(); break;                          // MARK
    case 0xFE: op_alu(AluOp::kCmp, Operand(1), 2); break; // CPI d8
    case 0xFF: op_rst(7); break;                          // RST 7
    default: Undefined(); break;
  }
}

// The store widens the address as Tohexadecimal4D does: past FFFFh the
// operand comes from cell 0000.
std::string Exicuter::Operand(int k) {
  const int32_t address = pointer + k;
  if (address >= 0 && address <= 0xFFFF) return dat_.LoadCell(static_cast<uint16_t>(address));
  return dat_.Load(AddressText(address));
}

std::string_view Exicuter::OperandChars(int k, char (&out)[2]) {
  const int32_t address = pointer + k;
  if (address >= 0 && address <= 0xFFFF) return dat_.LoadCell(static_cast<uint16_t>(address), out);
  const std::string text = dat_.Load(AddressText(address));
  out[0] = text[0];
  out[1] = text[1];
  return std::string_view(out, 2);
}

std::string Exicuter::Target() {
  char low[2], high[2];
  OperandChars(1, low);
  OperandChars(2, high);
  const char target[4] = {high[0], high[1], low[0], low[1]};
  return std::string(target, 4);
}

int32_t Exicuter::TargetValue() {
  char low[2], high[2];
  OperandChars(1, low);
  OperandChars(2, high);
  return Hexconverter::equiNum(high[0]) << 12 | Hexconverter::equiNum(high[1]) << 8 |
         Hexconverter::equiNum(low[0]) << 4 | Hexconverter::equiNum(low[1]);
}

std::string Exicuter::PairText(std::string_view hi, std::string_view lo) {
  char pair[4];
  PairChars(hi, lo, pair);
  return std::string(pair, 4);
}

void Exicuter::PairChars(std::string_view hi, std::string_view lo, char out[4]) {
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

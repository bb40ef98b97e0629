// The kit's own processor model.
//
// Registers hold byte text, not numbers, in whatever form the last writer
// left: arithmetic results are often one digit ("5"), values read from
// memory or from the data stack have two ("05"), and a register copy keeps
// the text. The panel and the trace show that text unchanged.
//
// The flag rules are the kit's own model (see primitives.cpp): after an
// addition Sign is the sign of the unreduced sum, Zero and Par look at the
// unreduced sum or at the magnitude of a difference, INR and DCR change Car,
// and the logical operations clear Sign and Car.
//
// There are two separate stacks: tem_pnt holds return addresses (CALL and
// RET only), MPstack holds four-character data entries (PUSH, POP and the
// stack-pointer forms). There is no stack-pointer register. Each holds at
// most kStackLimit entries.
//
// The model reaches the world only through its board (KitModelBoard): the
// memory cells as texts, the output ports, the console, the halt, the
// errors and the kit's pause. It knows nothing of the run loop, the panel's
// labels or the debugger; the monitor (Exicuter) drives it through exe.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/dat.h"
#include "text/bin_convert.h"
#include "text/hexconverter.h"
#include "text/short_text.h"

class Exicuter;

// Short texts are put together as words (see AddressChars and PairChars).
static_assert(std::endian::native == std::endian::little, "texts are put together a word at a time");

// What the kit model may do to the board. The memory goes straight to the
// store (every instruction reads through it, so these calls are inline);
// the rest, rare by comparison, is the monitor's (exicuter.cpp).
class KitModelBoard {
 public:
  KitModelBoard(Exicuter& monitor, Dat& dat) : monitor_(monitor), dat_(dat) {}

  // A cell's text, by its address text (the store widens it) or by its
  // address; the second form leaves two characters in `out`.
  std::string Load(std::string_view address) { return dat_.Load(address); }
  std::string_view Load(std::string_view address, char (&out)[2]) { return dat_.Load(address, out); }
  std::string LoadCell(uint16_t cell) { return dat_.LoadCell(cell); }
  std::string_view LoadCell(uint16_t cell, char (&out)[2]) { return dat_.LoadCell(cell, out); }
  void Save(std::string_view address, std::string_view text) { dat_.save(address, text); }

  // Port `port` (0 to 255) is about to be written.
  void BeforePortWrite(int port);
  // OUT of `value` to port `port`: 18h and 19h drive the panel's digits,
  // a port of the bench's devices its device.
  void Out(int32_t port, std::string_view value);
  // IN of a port that a device of the bench answers: true, with its byte.
  bool DeviceIn(int port, uint8_t& value);
  // A line for the trace console.
  void Console(std::string_view line);
  // HLT: the run ends with "E   " at its next step.
  void Halt();
  // An error code on the digits and its line in the console; a run in
  // progress ends at its next step.
  void Error(std::string_view code, std::string_view line);
  // The kit's pause: the run waits `seconds` before the next instruction.
  void Pause(float seconds);

 private:
  Exicuter& monitor_;
  Dat& dat_;
};

class KitModel : public FlagBits {
 public:
  // Entries either stack holds at most: the two-byte words of the 64 KiB
  // address space.
  static constexpr std::size_t kStackLimit = 32768;

  explicit KitModel(KitModelBoard board) : board_(board) {}

  // Program counter: the address of the instruction to execute next;
  // 10000h after an undefined opcode.
  int32_t pointer = 0;
  ShortText A = "00", B = "00", C = "00", D = "00", E = "00", H = "00", L = "00";

  std::vector<int32_t> tem_pnt;     // return addresses, bottom first
  std::vector<std::string> MPstack; // data entries, bottom first
  std::array<std::optional<std::string>, 256> port_address;
  std::string maskstatus = "11111111";
  int32_t b2 = 0, b4 = 0, b6 = 0;   // bits 5, 3 and 1 of the flag byte
  std::string Temp_Register;
  int32_t dFlag = 0;                // trace markers written

  // Executes the instruction whose opcode text is `opcd`, at pointer.
  // Returns the opcode byte it decoded, -1 for a text that names no byte.
  int exe(std::string_view opcd);

  // The memory operand M: the cell addressed by H and L.
  ShortText getMdat();
  void SetMdat(std::string_view dat);

  // Arithmetic primitives.
  ShortText Add(int32_t op1, int32_t op2, int32_t icar);
  ShortText Sub(int32_t op1, int32_t op2, int32_t icar);
  void DAA();
  void DAD(std::string_view MSR, std::string_view LSR);
  std::string INX(std::string_view hexin);
  std::string DCX(std::string_view hexin);
  void PUSHST(std::string_view element);
  std::string POPST();
  std::string GETPSW() const;
  void SETPSW(std::string_view LSB);
  std::string RLC(std::string_view hexin);
  std::string RRC(std::string_view hexin);
  std::string RAL(std::string_view hexin);
  std::string RAR(std::string_view hexin);
  static std::string anticlockstring(std::string_view inp_string);

  // Output to a port: 18h and 19h drive the panel.
  void outport(std::string_view hexportid);

  // The value of a byte or address text; two characters or fewer need no
  // loop.
  static int32_t ValueOf(std::string_view text) {
    switch (text.size()) {
      case 0: return 0;
      case 1: return Hexconverter::equiNum(text[0]);
      case 2: return Hexconverter::equiNum(text[0]) * 16 + Hexconverter::equiNum(text[1]);
      default: return Hexconverter::Tointeger(text);
    }
  }
  // Tohexadecimal4D without the detour through the short form, for the
  // addresses of every fetch.
  static std::string AddressText(int32_t v) {
    if (v < 0 || v > 0xFFFF) return Hexconverter::Tohexadecimal4D(v);
    char text[4];
    AddressChars(v, text);
    return std::string(text, 4);
  }
  // The four digits of an address from 0000h to FFFFh, put together as one
  // word: whatever copies them reads them as one.
  static void AddressChars(int32_t v, char out[4]) {
    const uint32_t word = static_cast<uint32_t>(Hexconverter::equichar(v >> 12)) |
                          static_cast<uint32_t>(Hexconverter::equichar(v >> 8)) << 8 |
                          static_cast<uint32_t>(Hexconverter::equichar(v >> 4)) << 16 |
                          static_cast<uint32_t>(Hexconverter::equichar(v)) << 24;
    std::memcpy(out, &word, 4);
  }
  // Two register texts, each widened to two characters, as one pair text.
  static std::string PairText(std::string_view hi, std::string_view lo);
  static void PairChars(std::string_view hi, std::string_view lo, char out[4]);

 private:
  KitModelBoard board_;

  void Undefined();
  // Error 06: a return or DAD SP found its stack empty. Nothing else changes.
  void StackEmpty();
  // Error 07: true, with the error shown, when a stack of `entries` entries
  // is full. Nothing else changes.
  bool StackFull(std::size_t entries);

  // Operand byte k (1 or 2) of the instruction at pointer: two characters.
  ShortText Operand(int k);
  // The same two characters, in out.
  std::string_view OperandChars(int k, char (&out)[2]);
  // The 16-bit operand as text: operand byte 2, then operand byte 1.
  std::string Target();
  void TargetChars(char (&out)[4]);
  // The value of the 16-bit operand (Operand always gives two characters).
  int32_t TargetValue();

  // The address after the instruction that exe is executing: pointer plus
  // its length from the instruction table. An instruction that goes on to
  // the next one sets pointer to it.
  int32_t next_ = 0;

  // The instructions. Each one does all of its work, the program counter
  // included; one helper serves every register (ares style).
  // data_transfer.cpp
  void op_nop();
  void op_hlt();
  void op_mov(ShortText& dst, const ShortText& src);
  void op_mov_from_m(ShortText& dst);
  void op_mov_to_m(const ShortText& src);
  void op_mvi(ShortText& dst);
  void op_mvi_m();
  void op_lxi(ShortText& hi, ShortText& lo);
  void op_ldax(const ShortText& hi, const ShortText& lo);
  void op_stax(const ShortText& hi, const ShortText& lo);
  void op_lda();
  void op_sta();
  void op_lhld();
  void op_shld();
  void op_xchg();
  // arithmetic.cpp
  enum class AluOp { kAdd, kAdc, kSub, kSbb, kAna, kXra, kOra, kCmp };
  void op_alu(AluOp op, std::string_view operand);
  void op_inr(ShortText& r);
  void op_inr_m();
  void op_dcr(ShortText& r);
  void op_dcr_m();
  void op_inx(ShortText& hi, ShortText& lo);
  void op_dcx(ShortText& hi, ShortText& lo);
  void op_dad(const ShortText& hi, const ShortText& lo);
  void op_daa();
  void op_cma();
  void op_stc();
  void op_cmc();
  void op_rlc();
  void op_rrc();
  void op_ral();
  void op_rar();
  // branch_stack_io.cpp
  void op_jump(bool taken);
  void op_call(bool taken);
  void op_ret(bool taken);
  void op_rst(int n);
  void op_pchl();
  void op_push(const ShortText& hi, const ShortText& lo);
  void op_push_psw();
  void op_pop(ShortText& hi, ShortText& lo);
  void op_pop_psw();
  void op_xthl();
  void op_sphl();
  void op_lxi_sp();
  void op_inx_sp();
  void op_dcx_sp();
  void op_dad_sp();
  void op_in();
  void op_out();
  void op_preset_port();
  void op_rim();
  void op_sim();
  void op_pause();
  void op_mark();
};

// The kit's own processor model.
//
// Registers hold byte text, not numbers, in whatever form the last writer
// left: arithmetic results are often one digit ("5"), values read from
// memory or from the data stack have two ("05"), and a register copy keeps
// the text. The panel and the trace show that text unchanged.
//
// The flag rules are the kit's own model (see primitives.inl): after an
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

// Natively, the busiest instructions have a path of their own for their
// common case; the page keeps the one general path each, for its size.
#if defined(__EMSCRIPTEN__)
#define KIT85_FAST_PATHS 0
#else
#define KIT85_FAST_PATHS 1
#endif

// Short texts are put together as words (see AddressChars and PairChars).
static_assert(std::endian::native == std::endian::little, "texts are put together a word at a time");

// What the kit model may do to the board. The memory goes straight to the
// kit's cells (every instruction reads through it, so these calls are
// inline); the rest, rare by comparison, is the monitor's (exicuter.cpp).
class KitModelBoard {
 public:
  KitModelBoard(Exicuter& monitor, Dat& dat) : monitor_(monitor), dat_(dat), cells_(dat.CellReader()) {}

  // A cell's text by its address text (Dat widens it), or the two
  // characters of regular cell `cell` as one word (the first in the low
  // byte); the second form leaves two characters in `out`.
  std::string_view Load(std::string_view address, char (&out)[2]) { return dat_.Load(address, out); }
  uint16_t LoadWord(uint16_t cell) { return dat_.LoadWord(cell); }
  bool LoadTwoWords(uint16_t cell, uint32_t& words) const { return cells_.LoadTwoWords(cell, words); }
  bool PeekWord(uint16_t cell, uint16_t& text) const { return cells_.PeekWord(cell, text); }
  void Save(std::string_view address, std::string_view text) { dat_.save(address, text); }
  void SaveCell(uint16_t cell, const ShortText& text) { dat_.SaveCell(cell, text); }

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
  Dat::Reader cells_;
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
  // The text is decoded where the run loop calls this, so that the
  // instruction's own work is one jump away.
  int exe(std::string_view opcd) {
    if (opcd.size() == 2) {
      uint16_t chars;
      std::memcpy(&chars, opcd.data(), 2);
      const int entry = decode_[chars];
      if (entry >= 0) {
        const int op = entry & 0xFF;
        next_ = pointer + (entry >> 8);
        Execute(op);
        return op;
      }
    }
    Undefined();
    return -1;
  }

  // The memory operand M: the cell addressed by H and L.
  ShortText getMdat();
  void SetMdat(const ShortText& dat);

  // Arithmetic primitives.
  ShortText Add(int32_t op1, int32_t op2, int32_t icar);
  ShortText Sub(int32_t op1, int32_t op2, int32_t icar);
  void DAA();
  void DAD(std::string_view MSR, std::string_view LSR);
  std::string INX(std::string_view hexin);
  std::string DCX(std::string_view hexin);
  void PUSHST(std::string_view element);
  std::string POPST();
  // The flag byte's value; GETPSW gives it as text.
  int32_t PSWValue() const;
  std::string GETPSW() const;
  void SETPSW(std::string_view LSB);
  ShortText RLC(std::string_view hexin);
  ShortText RRC(std::string_view hexin);
  ShortText RAL(std::string_view hexin);
  ShortText RAR(std::string_view hexin);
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
  // The same for a register's text, straight from its word.
  static int32_t ValueOfReg(const ShortText& text) {
    const uint64_t w = text.word();
    if (text.size() == 2) return ValueOfWord2(static_cast<uint32_t>(w & 0xFFFF));
    if (text.size() == 1) return Hexconverter::equiNum(static_cast<char>(w & 0xFF));
    return ValueOfOther(w);
  }
  // ValueOfReg of a text of another length than one or two, given as its
  // word (see ShortText::word).
  [[gnu::noinline]] static int32_t ValueOfOther(uint64_t word);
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
  static void PairChars(std::string_view hi, std::string_view lo, char out[4]);
  // The same four characters as one word (the first in the low byte).
  static uint32_t PairWord(const ShortText& hi, const ShortText& lo) {
    return static_cast<uint32_t>(hi.Widened2()) | static_cast<uint32_t>(lo.Widened2()) << 16;
  }
  // The value of two characters given as one word, each character that is
  // no digit counting as 0 (ValueOf of a two-character text).
  static int32_t ValueOfWord2(uint32_t w) { return Hexconverter::PairOf(static_cast<uint16_t>(w)) & 0xFF; }
  // The value of four characters given as one word (ValueOf of a
  // four-character text).
  static int32_t ValueOfWord4(uint32_t w) { return ValueOfWord2(w & 0xFFFF) << 8 | ValueOfWord2(w >> 16); }
  // The regular cell that four characters given as one word name, or -1
  // when one of them is no uppercase hexadecimal digit.
  static int32_t CellOfWord(uint32_t w) {
    const int hi = Hexconverter::PairOf(static_cast<uint16_t>(w)), lo = Hexconverter::PairOf(static_cast<uint16_t>(w >> 16));
    return (hi | lo) & Hexconverter::kNotDigits ? -1 : hi << 8 | lo;
  }
  // The two digits of a byte, as one word.
  static uint16_t HexPair(int32_t v) { return Hexconverter::DigitPair(v & 0xFF); }
  // Hex text of a byte value, 0 to 255: the short form ("5", "3E"), as
  // Tohexadecimal gives it, and the two-character form ("05").
  static ShortText ByteText(int32_t v) {
    ShortText t;
    if (v < 16) {
      t.set_word(static_cast<uint64_t>(static_cast<unsigned char>(Hexconverter::equichar(v))) | uint64_t{1} << 56);
    } else {
      t = ShortText::Two(HexPair(v));
    }
    return t;
  }
  static ShortText TwoDigits(int32_t v) { return ShortText::Two(HexPair(v)); }

 private:
  KitModelBoard board_;

  // Every two-character opcode text, as the word of its characters (the
  // first in the low byte): its byte and, above it, the instruction's
  // length; -1 for a text that is not two uppercase hexadecimal digits.
  // Filled when the program starts (dispatch.cpp), so that the page
  // carries no copy of it; nothing executes before main.
  static int16_t decode_[0x10000];
  static const bool decodeFilled_;
  static bool FillDecoder();
  // The instruction of opcode byte `op`, with next_ set.
  void Execute(int op);
  void Undefined();
  // Error 06: a return or DAD SP found its stack empty. Nothing else changes.
  void StackEmpty();
  // Error 07: true, with the error shown, when a stack of `entries` entries
  // is full. Nothing else changes.
  bool StackFull(std::size_t entries) { return entries >= kStackLimit && ShowStackFull(); }
  bool ShowStackFull();

  // Operand byte k (1 or 2) of the instruction at pointer: two characters.
  ShortText Operand(int k) { return ShortText::Two(OperandWord(k)); }
  // The same two characters as one word (the first in the low byte).
  uint16_t OperandWord(int k) {
    const int32_t address = pointer + k;
    if (address >= 0 && address <= 0xFFFF) return board_.LoadWord(static_cast<uint16_t>(address));
    return OperandWordFar(address);
  }
  uint16_t OperandWordFar(int32_t address);
  // The 16-bit operand as four characters in one word: operand byte 2,
  // then operand byte 1 (read first).
  uint32_t TargetWord() {
#if KIT85_FAST_PATHS
    if (uint32_t word; QuickTarget(word)) return word;
#endif
    const uint32_t low = OperandWord(1);
    const uint32_t high = OperandWord(2);
    return high | low << 16;
  }
  // The value of the 16-bit operand (Operand always gives two characters).
  int32_t TargetValue() { return ValueOfWord4(TargetWord()); }

  // The common cases of the busiest instructions, which read or write
  // nothing but what they find at once: each instruction that takes them
  // falls back on its general way (..._any) for every other case.
  // Operand byte 1 when its cell holds two characters.
  [[gnu::always_inline]] bool QuickOperand(uint16_t& text) const {
    return static_cast<uint32_t>(pointer) < 0xFFFF && board_.PeekWord(static_cast<uint16_t>(pointer + 1), text);
  }
  // TargetWord when both operand cells hold two characters.
  [[gnu::always_inline]] bool QuickTarget(uint32_t& word) const {
    uint32_t both;
    if (static_cast<uint32_t>(pointer) >= 0xFFFE || !board_.LoadTwoWords(static_cast<uint16_t>(pointer + 1), both)) return false;
    word = both >> 16 | both << 16;
    return true;
  }
  // The regular cell that H and L name when both hold two characters and
  // these are four uppercase digits; -1 otherwise.
  [[gnu::always_inline]] int32_t QuickCellOfHL() const {
    constexpr uint64_t kTwo = uint64_t{2} << 56;
    const uint64_t h = H.word(), l = L.word();
    if (((h ^ kTwo) | (l ^ kTwo)) >> 56 != 0) return -1;
    return CellOfWord(static_cast<uint32_t>(h & 0xFFFF) | static_cast<uint32_t>(l & 0xFFFF) << 16);
  }
  // ValueOfReg of a text of one or two characters; false for any other
  // length. One character is taken as its two-character widening ("5" as
  // "05"), so that both lengths are one look-up.
  [[gnu::always_inline]] static bool QuickValue(const ShortText& text, int32_t& value) {
    const uint64_t w = text.word(), n = w >> 56;
    const uint32_t chars = n == 2 ? static_cast<uint32_t>(w & 0xFFFF) : '0' | static_cast<uint32_t>(w & 0xFF) << 8;
    value = ValueOfWord2(chars);
    return n - 1 <= 1;
  }
  // The text of regular cell `cell` when it holds two characters.
  [[gnu::always_inline]] bool QuickLoad(int32_t cell, ShortText& text) const {
    uint16_t w;
    if (cell < 0 || !board_.PeekWord(static_cast<uint16_t>(cell), w)) return false;
    text = ShortText::Two(w);
    return true;
  }

  // The cell that four address characters name (a pair's or an operand's),
  // read or written; a text that is not four uppercase digits names an
  // entry of its own, which the slow path finds by its text.
  ShortText LoadAt(uint32_t address) {
    const int32_t cell = CellOfWord(address);
    if (cell >= 0) return ShortText::Two(board_.LoadWord(static_cast<uint16_t>(cell)));
    return LoadAtText(address);
  }
  ShortText LoadAtText(uint32_t address);
  void SaveAt(uint32_t address, const ShortText& text) {
    const int32_t cell = CellOfWord(address);
    if (cell >= 0) {
      board_.SaveCell(static_cast<uint16_t>(cell), text);
    } else {
      SaveAtText(address, text);
    }
  }
  void SaveAtText(uint32_t address, std::string_view text);
  // A 16-bit result into a pair of registers, two characters each.
  static void SetPair(ShortText& hi, ShortText& lo, int32_t v) {
    hi = TwoDigits(v >> 8 & 0xFF);
    lo = TwoDigits(v & 0xFF);
  }

  // The address after the instruction that exe is executing: pointer plus
  // its length from the instruction table. An instruction that goes on to
  // the next one sets pointer to it.
  int32_t next_ = 0;

  // The instructions. Each one does all of its work, the program counter
  // included; one helper serves every register (ares style).
  // data_transfer.inl
  void op_nop();
  void op_hlt();
  void op_mov(ShortText& dst, const ShortText& src);
  void op_mov_from_m(ShortText& dst);
  [[gnu::noinline]] void op_mov_from_m_any(ShortText& dst);
  void op_mov_to_m(const ShortText& src);
  [[gnu::noinline]] void op_mov_to_m_any(const ShortText& src);
  void op_mvi(ShortText& dst);
  [[gnu::noinline]] void op_mvi_any(ShortText& dst);
  void op_mvi_m();
  void op_lxi(ShortText& hi, ShortText& lo);
  [[gnu::noinline]] void op_lxi_any(ShortText& hi, ShortText& lo);
  void op_ldax(const ShortText& hi, const ShortText& lo);
  void op_stax(const ShortText& hi, const ShortText& lo);
  void op_lda();
  [[gnu::noinline]] void op_lda_any();
  void op_sta();
  [[gnu::noinline]] void op_sta_any();
  void op_lhld();
  void op_shld();
  void op_xchg();
  // arithmetic.inl
  enum class AluOp { kAdd, kAdc, kSub, kSbb, kAna, kXra, kOra, kCmp };
  template <AluOp kOp>
  void op_alu(ShortText operand);
  [[gnu::noinline]] void op_alu_any(AluOp op, ShortText operand);
  template <AluOp kOp>
  [[gnu::noinline]] void op_alu_m();
  template <AluOp kOp>
  [[gnu::noinline]] void op_alu_i();
  // The flags of a logical operation's result `v` (its low eight bits)
  // with AxCy as given, and the result's text.
  ShortText LogicResult(uint32_t v, int32_t axcy);
  void op_inr(ShortText& r);
  [[gnu::noinline]] void op_inr_any(ShortText& r);
  void op_inr_m();
  void op_dcr(ShortText& r);
  [[gnu::noinline]] void op_dcr_any(ShortText& r);
  void op_dcr_m();
  void op_inx(ShortText& hi, ShortText& lo);
  void op_dcx(ShortText& hi, ShortText& lo);
  void op_dad(const ShortText& hi, const ShortText& lo);
  [[gnu::noinline]] void op_daa();
  void op_cma();
  void op_stc();
  void op_cmc();
  [[gnu::noinline]] void op_rlc();
  [[gnu::noinline]] void op_rrc();
  [[gnu::noinline]] void op_ral();
  [[gnu::noinline]] void op_rar();
  // branch_stack_io.inl
  void op_jump(bool taken);
  [[gnu::noinline]] void op_jump_any();
  void op_call(bool taken);
  [[gnu::noinline]] void op_call_any();
  void PushReturn(int32_t address);
  [[gnu::noinline, gnu::cold]] void GrowReturns(int32_t address);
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

// The exact Intel 8085: integer registers, one stack in memory at SP, the
// flag byte S Z K AC 0 P V CY, and every one of the 256 opcodes, the ten
// undocumented ones included (08h DSUB, 10h ARHL, 18h RDEL, 28h LDHI,
// 38h LDSI, CBh RSTV, D9h SHLX, DDh JNK, EDh LHLX, FDh JK).
//
// The processor talks to nothing but its board, a class given as the
// template parameter, so that every call is inlined and the board of a
// bare 64 KiB array costs what an array access costs:
//
//   struct Board {
//     int Fetch(uint16_t addr);            // opcode byte, or -1: no instruction there
//     uint8_t Read(uint16_t addr);         // operand and data reads
//     void Write(uint16_t addr, uint8_t v);
//     uint8_t In(uint8_t port);
//     void Out(uint8_t port, uint8_t v);
//     void Halt();                         // HLT executed (PC is past it)
//     void Undefined(uint16_t addr);       // Fetch gave -1 at addr (PC stays)
//     bool Sid();                          // the serial input line, for RIM
//     void Sod(bool level);                // SIM changed the serial output line
//   };
//
// The whole processor state is the plain value `Registers`: a snapshot is a
// copy and a restore an assignment. Every other change a step makes goes
// through Write, Out and Sod, so a debugger that wraps the board and
// records what a Write overwrites can undo a step exactly.
//
// The flag rules, and where the published descriptions of the chip differ:
// - ADD, ADC, SUB, SBB, CMP, INR, DCR and their immediates: S, Z, P from
//   the result; AC the carry out of bit 3 of the adder. The 8085 subtracts
//   by adding the complement, so after a subtraction AC is set when there
//   is NO borrow out of bit 3.
// - V (bit 1) is the signed overflow of those operations: the carry into
//   bit 7 differs from the carry out of it.
// - K (bit 5, also called X5 or UI): V exclusive-or S, the signed "less
//   than" of a comparison, as found on the silicon. The older published
//   formula (K = S1.S2 + S1.R' + S2.R') is not followed. INX and DCX set K
//   on a 16-bit overflow (INX giving 0000h) or underflow (DCX giving
//   FFFFh) and clear it otherwise; they change no other flag.
// - INR and DCR do not change CY.
// - ANA and ANI set AC (the 8085; the 8080 used bit 3 of the operands),
//   ORA, ORI, XRA, XRI clear it; all of them clear CY, V and K.
// - DAA corrects from the flags and A as they were: +06h when the low
//   digit is above 9 or AC is set, +60h (and CY) when A is above 99h or CY
//   is set; AC is the carry out of bit 3 of that addition, V and K follow
//   the addition as for ADD.
// - DAD changes CY only. DSUB (HL - BC) sets every flag: S, P, AC, V, K
//   from the high byte's subtraction, CY its borrow, Z from all 16 bits.
// - LDHI, LDSI, SHLX, LHLX change no flag; ARHL changes CY only; RDEL
//   changes CY and V (V: bits 15 and 14 of D,E differed, the sign changed).
// - Bit 3 of the flag byte is always 0, POP PSW included.
// - RIM: bit 7 the SID line, bits 6-4 the pending RST 7.5/6.5/5.5, bit 3
//   the interrupt enable (after a TRAP, as it was before the TRAP), bits
//   2-0 the masks (all set after reset).
// - Interrupts (Raise, then StepWithInterrupts): TRAP at once, to 0024h;
//   RST 7.5, 6.5, 5.5 (to 003Ch, 0034h, 002Ch, in that priority) when IE
//   is set and SIM has not masked them, never before the instruction after
//   an EI; taking one clears IE and costs 12 T-states. The buttons latch
//   6.5 and 5.5 until they are taken.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "isa/opcode_rows.h"

namespace i8085 {

enum Flag : uint8_t {
  kCY = 0x01,
  kV = 0x02,
  kP = 0x04,
  kAC = 0x10,
  kK = 0x20,
  kZ = 0x40,
  kS = 0x80,
};

// Register numbers as the opcodes encode them; 6 is the memory operand M
// (the flag byte sits there in the array).
enum Reg : uint8_t { kB = 0, kC = 1, kD = 2, kE = 3, kH = 4, kL = 5, kF = 6, kA = 7 };

struct Registers {
  std::array<uint8_t, 8> r{};  // B C D E H L F A
  uint16_t sp = 0;
  uint16_t pc = 0;
  uint8_t mask = 0x07;     // RIM bits 2-0: M7.5 M6.5 M5.5
  uint8_t pending = 0;     // RIM bits 6-4: RST 7.5, 6.5, 5.5 pending
  bool ie = false;         // interrupts enabled
  bool sod = false;        // the serial output latch
  bool halted = false;
  uint64_t cycles = 0;     // T-states executed
  uint64_t instructions = 0;
  bool trap = false;       // TRAP raised, not yet taken
  bool trapIe = false;     // IE as it was when TRAP was taken, for the next RIM
  bool rimAfterTrap = false;
  uint64_t eiAt = ~0ull;   // the instruction count just after the last EI

  uint8_t& a() { return r[kA]; }
  uint8_t& f() { return r[kF]; }
  uint8_t a() const { return r[kA]; }
  uint8_t f() const { return r[kF]; }
  uint16_t bc() const { return static_cast<uint16_t>(r[kB] << 8 | r[kC]); }
  uint16_t de() const { return static_cast<uint16_t>(r[kD] << 8 | r[kE]); }
  uint16_t hl() const { return static_cast<uint16_t>(r[kH] << 8 | r[kL]); }
  void set_bc(uint16_t v) { r[kB] = static_cast<uint8_t>(v >> 8), r[kC] = static_cast<uint8_t>(v); }
  void set_de(uint16_t v) { r[kD] = static_cast<uint8_t>(v >> 8), r[kE] = static_cast<uint8_t>(v); }
  void set_hl(uint16_t v) { r[kH] = static_cast<uint8_t>(v >> 8), r[kL] = static_cast<uint8_t>(v); }
  bool flag(Flag fl) const { return (r[kF] & fl) != 0; }
};

// The registers as Run keeps them through a run: each one a variable of
// its own, the eight of the array included, so that the compiler holds
// them in machine registers (a byte array in memory, as Registers has it,
// it keeps in memory and reads back at every instruction). The same names
// as Registers, so that the processor's code serves both.
struct RunRegisters {
  struct Bytes {
    uint8_t b, c, d, e, h, l, f, a;
    template <int i>
    uint8_t& at() {
      if constexpr (i == kB) return b;
      else if constexpr (i == kC) return c;
      else if constexpr (i == kD) return d;
      else if constexpr (i == kE) return e;
      else if constexpr (i == kH) return h;
      else if constexpr (i == kL) return l;
      else if constexpr (i == kF) return f;
      else return a;
    }
  } r;
  uint16_t sp, pc;
  uint8_t mask, pending;
  bool ie, sod, halted;
  uint64_t cycles, instructions;
  bool trap, trapIe, rimAfterTrap;
  uint64_t eiAt;

  explicit RunRegisters(const Registers& x)
      : r{x.r[kB], x.r[kC], x.r[kD], x.r[kE], x.r[kH], x.r[kL], x.r[kF], x.r[kA]},
        sp(x.sp), pc(x.pc), mask(x.mask), pending(x.pending), ie(x.ie), sod(x.sod), halted(x.halted),
        cycles(x.cycles), instructions(x.instructions), trap(x.trap), trapIe(x.trapIe),
        rimAfterTrap(x.rimAfterTrap), eiAt(x.eiAt) {}
  void StoreTo(Registers& x) const {
    x.r = {r.b, r.c, r.d, r.e, r.h, r.l, r.f, r.a};
    x.sp = sp, x.pc = pc, x.mask = mask, x.pending = pending, x.ie = ie, x.sod = sod, x.halted = halted;
    x.cycles = cycles, x.instructions = instructions, x.trap = trap, x.trapIe = trapIe;
    x.rimAfterTrap = rimAfterTrap, x.eiAt = eiAt;
  }
  Registers Value() const {
    Registers x;
    StoreTo(x);
    return x;
  }
  uint16_t bc() const { return static_cast<uint16_t>(r.b << 8 | r.c); }
  uint16_t de() const { return static_cast<uint16_t>(r.d << 8 | r.e); }
  uint16_t hl() const { return static_cast<uint16_t>(r.h << 8 | r.l); }
  void set_bc(uint16_t v) { r.b = static_cast<uint8_t>(v >> 8), r.c = static_cast<uint8_t>(v); }
  void set_de(uint16_t v) { r.d = static_cast<uint8_t>(v >> 8), r.e = static_cast<uint8_t>(v); }
  void set_hl(uint16_t v) { r.h = static_cast<uint8_t>(v >> 8), r.l = static_cast<uint8_t>(v); }
};

// Either form of the registers as Registers, and back.
inline const Registers& Value(const Registers& r) { return r; }
inline Registers Value(const RunRegisters& r) { return r.Value(); }
inline void StoreTo(const Registers& from, Registers& to) { to = from; }
inline void StoreTo(const RunRegisters& from, Registers& to) { from.StoreTo(to); }

// The interrupt inputs. TRAP cannot be masked; RST 7.5, 6.5 and 5.5 are
// taken when IE is set and SIM has not masked them, 7.5 first.
enum class Interrupt : uint8_t { kTrap, kRst75, kRst65, kRst55 };

// T-states of each opcode: `base` when a conditional instruction's
// condition fails (or for any other instruction), `taken` when it holds.
struct Timing {
  std::array<uint8_t, 256> base;
  std::array<uint8_t, 256> taken;
};
// From the instruction table's 8085 rows, made at compile time: the
// processor's code reads it at a fixed address.
inline constexpr Timing kTimings = [] {
  const opcode_rows::TStateRows rows = opcode_rows::TStates(CpuModel::kIntel8085);
  return Timing{rows.base, rows.taken};
}();
const Timing& Timings();

// S, Z and P of each byte value.
struct SzpTable {
  std::array<uint8_t, 256> v{};
  constexpr SzpTable() {
    for (int i = 0; i < 256; ++i) {
      int bits = 0;
      for (int b = 0; b < 8; ++b) bits += (i >> b) & 1;
      v[i] = static_cast<uint8_t>((i & 0x80) | (i == 0 ? kZ : 0) | ((bits & 1) == 0 ? kP : 0));
    }
  }
};
inline constexpr SzpTable kSzp{};

// The flag byte after DAA on A with the given flags, and the new A (in the
// high byte of the result).
uint16_t Daa(uint8_t a, uint8_t f);

// The step is inlined into its callers, and its helpers into it, every
// one: one that is not is called with the step's address, which puts
// Run's registers in memory. The WebAssembly build leaves the helpers to
// its compiler (for size), which inlines them where they are used once.
#if defined(__GNUC__)
#define I8085_STEP_INLINE [[gnu::always_inline]]
#else
#define I8085_STEP_INLINE
#endif
#if defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define I8085_INLINE [[gnu::always_inline]]
#else
#define I8085_INLINE
#endif

// The processor's work on the registers: Core's own (Regs a reference to
// them), or Run's copy, held here by value, so that the copy's address is
// never taken and the compiler keeps each register in a machine register
// (or in a WebAssembly local), no store to memory reaching it.
template <class Board, class Regs = Registers&>
struct Exec {
  Regs regs;
  Board& board_;

  // Each use names its register by a constant, so that a register of
  // RunRegisters is reached as the variable it is.
  template <int i>
  I8085_INLINE uint8_t& R() {
    if constexpr (std::is_same_v<std::remove_reference_t<Regs>, Registers>) {
      return regs.r[i];
    } else {
      return regs.r.template at<i>();
    }
  }
  I8085_INLINE uint8_t Imm8() { return board_.Read(regs.pc++); }
  I8085_INLINE uint16_t Imm16() {
    const uint8_t lo = board_.Read(regs.pc++);
    const uint8_t hi = board_.Read(regs.pc++);
    return static_cast<uint16_t>(hi << 8 | lo);
  }
  I8085_INLINE void Push(uint16_t v) {
    board_.Write(--regs.sp, static_cast<uint8_t>(v >> 8));
    board_.Write(--regs.sp, static_cast<uint8_t>(v));
  }
  I8085_INLINE uint8_t ReadM() { return board_.Read(regs.hl()); }
  I8085_INLINE void WriteM(uint8_t v) { board_.Write(regs.hl(), v); }
  I8085_INLINE uint16_t Pop() {
    const uint8_t lo = board_.Read(regs.sp++);
    const uint8_t hi = board_.Read(regs.sp++);
    return static_cast<uint16_t>(hi << 8 | lo);
  }

  // The adder: A + v + carry, or A - v - borrow as A + ~v + !borrow.
  I8085_INLINE static uint8_t AddFlags(unsigned a, unsigned v, unsigned r) {
    const uint8_t res = static_cast<uint8_t>(r);
    unsigned f = kSzp.v[res] | ((r >> 8) & kCY) | ((a ^ v ^ r) & kAC);
    const unsigned ov = ((a ^ r) & (v ^ r) & 0x80) >> 7;
    f |= ov << 1 | ((ov ^ (res >> 7)) << 5);
    return static_cast<uint8_t>(f);
  }
  I8085_INLINE static uint8_t SubFlags(unsigned a, unsigned v, unsigned r) {
    const uint8_t res = static_cast<uint8_t>(r);
    unsigned f = kSzp.v[res] | ((r >> 8) & kCY) | (~(a ^ v ^ r) & kAC);
    const unsigned ov = ((a ^ v) & (a ^ r) & 0x80) >> 7;
    f |= ov << 1 | ((ov ^ (res >> 7)) << 5);
    return static_cast<uint8_t>(f);
  }
  I8085_INLINE void Add(uint8_t v, unsigned carry) {
    const unsigned a = R<kA>();
    const unsigned r = a + v + carry;
    R<kF>() = AddFlags(a, v, r);
    R<kA>() = static_cast<uint8_t>(r);
  }
  I8085_INLINE void Sub(uint8_t v, unsigned borrow) {
    const unsigned a = R<kA>();
    const unsigned r = a - v - borrow;
    R<kF>() = SubFlags(a, v, r);
    R<kA>() = static_cast<uint8_t>(r);
  }
  I8085_INLINE void Cmp(uint8_t v) {
    const unsigned a = R<kA>();
    R<kF>() = SubFlags(a, v, a - v);
  }
  I8085_INLINE void Ana(uint8_t v) {
    R<kA>() &= v;
    R<kF>() = static_cast<uint8_t>(kSzp.v[R<kA>()] | kAC);
  }
  I8085_INLINE void Xra(uint8_t v) {
    R<kA>() ^= v;
    R<kF>() = kSzp.v[R<kA>()];
  }
  I8085_INLINE void Ora(uint8_t v) {
    R<kA>() |= v;
    R<kF>() = kSzp.v[R<kA>()];
  }
  I8085_INLINE uint8_t Inr(uint8_t v) {
    const unsigned r = v + 1u;
    R<kF>() = static_cast<uint8_t>((AddFlags(v, 1, r) & ~kCY) | (R<kF>() & kCY));
    return static_cast<uint8_t>(r);
  }
  I8085_INLINE uint8_t Dcr(uint8_t v) {
    const unsigned r = v - 1u;
    R<kF>() = static_cast<uint8_t>((SubFlags(v, 1, r) & ~kCY) | (R<kF>() & kCY));
    return static_cast<uint8_t>(r);
  }
  I8085_INLINE void Alu(int op, uint8_t v) {
    switch (op) {
      case 0: Add(v, 0); break;
      case 1: Add(v, R<kF>() & kCY); break;
      case 2: Sub(v, 0); break;
      case 3: Sub(v, R<kF>() & kCY); break;
      case 4: Ana(v); break;
      case 5: Xra(v); break;
      case 6: Ora(v); break;
      default: Cmp(v); break;
    }
  }
  // INX and DCX: K tells a 16-bit overflow or underflow.
  I8085_INLINE uint16_t Inx(uint16_t v) {
    const uint16_t r = static_cast<uint16_t>(v + 1);
    R<kF>() = static_cast<uint8_t>((R<kF>() & ~kK) | (r == 0 ? kK : 0));
    return r;
  }
  I8085_INLINE uint16_t Dcx(uint16_t v) {
    const uint16_t r = static_cast<uint16_t>(v - 1);
    R<kF>() = static_cast<uint8_t>((R<kF>() & ~kK) | (r == 0xFFFF ? kK : 0));
    return r;
  }
  I8085_INLINE void Dad(uint16_t v) {
    const uint32_t r = static_cast<uint32_t>(regs.hl()) + v;
    regs.set_hl(static_cast<uint16_t>(r));
    R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (r >> 16));
  }
  I8085_INLINE void Dsub() {
    const unsigned l = R<kL>(), c = R<kC>(), h = R<kH>(), b = R<kB>();
    const unsigned lo = l - c;
    const unsigned hi = h - b - ((lo >> 8) & 1);
    uint8_t f = SubFlags(h, b, hi);
    if (static_cast<uint8_t>(lo) != 0) f = static_cast<uint8_t>(f & ~kZ);
    R<kF>() = f;
    R<kL>() = static_cast<uint8_t>(lo);
    R<kH>() = static_cast<uint8_t>(hi);
  }
  // Conditions by the opcode's bits 5-3: NZ Z NC C PO PE P M.
  I8085_INLINE bool Cond(int cc) {
    const uint8_t f = R<kF>();
    switch (cc) {
      case 0: return !(f & kZ);
      case 1: return (f & kZ) != 0;
      case 2: return !(f & kCY);
      case 3: return (f & kCY) != 0;
      case 4: return !(f & kP);
      case 5: return (f & kP) != 0;
      case 6: return !(f & kS);
      default: return (f & kS) != 0;
    }
  }
  // Execute has counted the opcode's base T-states (those of a condition
  // that fails); a condition that holds adds the rest.
  I8085_INLINE void Taken(uint8_t op) {
    regs.cycles += static_cast<unsigned>(kTimings.taken[op] - kTimings.base[op]);
  }
  // A conditional jump does not read its operand bytes when it fails.
  I8085_INLINE void Jump(bool taken, uint8_t op) {
    if (taken) {
      regs.pc = Imm16();
      Taken(op);
    } else {
      regs.pc = static_cast<uint16_t>(regs.pc + 2);
    }
  }
  I8085_INLINE void Call(bool taken, uint8_t op) {
    if (taken) {
      const uint16_t target = Imm16();
      Push(regs.pc);
      regs.pc = target;
      Taken(op);
    } else {
      regs.pc = static_cast<uint16_t>(regs.pc + 2);
    }
  }
  I8085_INLINE void Ret(bool taken, uint8_t op) {
    if (taken) {
      regs.pc = Pop();
      Taken(op);
    }
  }
  I8085_INLINE void Rst(uint16_t target) {
    Push(regs.pc);
    regs.pc = target;
  }

  // Executes the instruction at PC, counting it and its T-states. False
  // when a run cannot go on past it: there was no instruction at PC (the
  // board's Undefined was called, nothing changed), or it was a HLT.
  I8085_STEP_INLINE inline bool Execute();
  // The same, as a function of its own: Step's in the WebAssembly build,
  // which keeps one copy of the step a board there (the page's size).
  bool ExecuteCalled() { return Execute(); }
};

template <class Board>
class Core {
 public:
  explicit Core(Board& board) : board_(board) {}

  Registers regs;

  // Power-on reset: PC 0000h, interrupts disabled and masked.
  void Reset() {
    const Registers fresh;
    regs = fresh;
  }

  // Executes one instruction; returns its T-states (0 when there is no
  // instruction at PC: the board's Undefined was called, nothing changed).
  // It takes no interrupt: see StepWithInterrupts.
  int Step() {
    const uint64_t before = regs.cycles;
#if defined(__EMSCRIPTEN__)
    Exec<Board>{regs, board_}.ExecuteCalled();
#else
    Exec<Board>{regs, board_}.Execute();
#endif
    return static_cast<int>(regs.cycles - before);
  }

  // Executes up to n instructions, stopping early after a HLT, at an
  // opcode that is none, or once stop(registers), asked after every
  // instruction, says so. Returns how many it executed. It takes no
  // interrupt. The registers may live in a local copy meanwhile: the board
  // and stop see them only through stop's argument.
  template <class Stop>
  uint64_t Run(uint64_t n, Stop&& stop) {
    // On a local copy the registers stay in machine registers (natively)
    // or in the function's locals (WebAssembly, where a plain copy does as
    // well), no store to memory reaching them.
#if defined(__EMSCRIPTEN__)
    using Local = Registers;
#else
    using Local = RunRegisters;
#endif
    Exec<Board, Local> e{Local(regs), board_};
    // The count of instructions is the loop's counter.
    const uint64_t first = regs.instructions;
    const uint64_t end = n < ~0ull - first ? first + n : ~0ull;
    while (e.regs.instructions < end) {
      if (!e.Execute() || stop(Value(e.regs))) break;
    }
    StoreTo(e.regs, regs);
    return e.regs.instructions - first;
  }

  Board& board() { return board_; }

  // Raises an interrupt input. The buttons that raise RST 6.5 and 5.5 hold
  // their line until the interrupt is taken (a masked one stays pending,
  // as RIM shows).
  void Raise(Interrupt which) {
    switch (which) {
      case Interrupt::kTrap: regs.trap = true; break;
      case Interrupt::kRst75: regs.pending |= 0x40; break;
      case Interrupt::kRst65: regs.pending |= 0x20; break;
      case Interrupt::kRst55: regs.pending |= 0x10; break;
    }
  }
  void Push(uint16_t v) { Exec<Board>{regs, board_}.Push(v); }

 private:
  Board& board_;
};

// One case per opcode; the register and condition numbers are constants in
// every case, so each compiles to its own few instructions.
// I8085_OP(code) opens the opcode's case, which counts the opcode's base
// T-states as a constant of its own.
#if defined(__EMSCRIPTEN__)
#define I8085_OP(code) case code:
#else
#define I8085_OP(code) \
  case code:           \
    regs.cycles += kTimings.base[code];
#endif
#define I8085_MOV_ROW(d)                                 \
  I8085_OP(0x40 | (d << 3) | 0) R<d>() = R<kB>(); break; \
  I8085_OP(0x40 | (d << 3) | 1) R<d>() = R<kC>(); break; \
  I8085_OP(0x40 | (d << 3) | 2) R<d>() = R<kD>(); break; \
  I8085_OP(0x40 | (d << 3) | 3) R<d>() = R<kE>(); break; \
  I8085_OP(0x40 | (d << 3) | 4) R<d>() = R<kH>(); break; \
  I8085_OP(0x40 | (d << 3) | 5) R<d>() = R<kL>(); break; \
  I8085_OP(0x40 | (d << 3) | 6) R<d>() = ReadM(); break; \
  I8085_OP(0x40 | (d << 3) | 7) R<d>() = R<kA>(); break;
#define I8085_ALU_ROW(o)                                \
  I8085_OP(0x80 | (o << 3) | 0) Alu(o, R<kB>()); break; \
  I8085_OP(0x80 | (o << 3) | 1) Alu(o, R<kC>()); break; \
  I8085_OP(0x80 | (o << 3) | 2) Alu(o, R<kD>()); break; \
  I8085_OP(0x80 | (o << 3) | 3) Alu(o, R<kE>()); break; \
  I8085_OP(0x80 | (o << 3) | 4) Alu(o, R<kH>()); break; \
  I8085_OP(0x80 | (o << 3) | 5) Alu(o, R<kL>()); break; \
  I8085_OP(0x80 | (o << 3) | 6) Alu(o, ReadM()); break; \
  I8085_OP(0x80 | (o << 3) | 7) Alu(o, R<kA>()); break; \
  I8085_OP(0xC6 | (o << 3)) Alu(o, Imm8()); break;
#define I8085_REG_ROW(d)                                 \
  I8085_OP(0x04 | (d << 3)) R<d>() = Inr(R<d>()); break; \
  I8085_OP(0x05 | (d << 3)) R<d>() = Dcr(R<d>()); break; \
  I8085_OP(0x06 | (d << 3)) R<d>() = Imm8(); break;
#define I8085_COND_ROW(c)                                          \
  I8085_OP(0xC0 | (c << 3)) Ret(Cond(c), 0xC0 | (c << 3)); break;  \
  I8085_OP(0xC2 | (c << 3)) Jump(Cond(c), 0xC2 | (c << 3)); break; \
  I8085_OP(0xC4 | (c << 3)) Call(Cond(c), 0xC4 | (c << 3)); break; \
  I8085_OP(0xC7 | (c << 3)) Rst(c * 8); break;

template <class Board, class Regs>
inline bool Exec<Board, Regs>::Execute() {
  const int fetched = board_.Fetch(regs.pc);
  if (fetched < 0) {
    board_.Undefined(regs.pc);
    return false;
  }
  const uint8_t op = static_cast<uint8_t>(fetched);
  ++regs.pc;
  ++regs.instructions;
#if defined(__EMSCRIPTEN__)
  regs.cycles += kTimings.base[op];
#endif
  switch (op) {
    I8085_MOV_ROW(0)
    I8085_MOV_ROW(1)
    I8085_MOV_ROW(2)
    I8085_MOV_ROW(3)
    I8085_MOV_ROW(4)
    I8085_MOV_ROW(5)
    I8085_MOV_ROW(7)
    I8085_OP(0x70) WriteM(R<kB>()); break;  // MOV M,B
    I8085_OP(0x71) WriteM(R<kC>()); break;  // MOV M,C
    I8085_OP(0x72) WriteM(R<kD>()); break;  // MOV M,D
    I8085_OP(0x73) WriteM(R<kE>()); break;  // MOV M,E
    I8085_OP(0x74) WriteM(R<kH>()); break;  // MOV M,H
    I8085_OP(0x75) WriteM(R<kL>()); break;  // MOV M,L
    I8085_OP(0x76)                          // HLT
      regs.halted = true;
      board_.Halt();
      return false;
    I8085_OP(0x77) WriteM(R<kA>()); break;  // MOV M,A
    I8085_ALU_ROW(0)
    I8085_ALU_ROW(1)
    I8085_ALU_ROW(2)
    I8085_ALU_ROW(3)
    I8085_ALU_ROW(4)
    I8085_ALU_ROW(5)
    I8085_ALU_ROW(6)
    I8085_ALU_ROW(7)
    I8085_REG_ROW(0)
    I8085_REG_ROW(1)
    I8085_REG_ROW(2)
    I8085_REG_ROW(3)
    I8085_REG_ROW(4)
    I8085_REG_ROW(5)
    I8085_REG_ROW(7)
    I8085_OP(0x34) WriteM(Inr(ReadM())); break;  // INR M
    I8085_OP(0x35) WriteM(Dcr(ReadM())); break;  // DCR M
    I8085_OP(0x36) {                             // MVI M,d8
      const uint8_t v = Imm8();
      WriteM(v);
      break;
    }
    I8085_COND_ROW(0)
    I8085_COND_ROW(1)
    I8085_COND_ROW(2)
    I8085_COND_ROW(3)
    I8085_COND_ROW(4)
    I8085_COND_ROW(5)
    I8085_COND_ROW(6)
    I8085_COND_ROW(7)

    I8085_OP(0x00) break;                                    // NOP
    I8085_OP(0x01) regs.set_bc(Imm16()); break;              // LXI B,d16
    I8085_OP(0x11) regs.set_de(Imm16()); break;              // LXI D,d16
    I8085_OP(0x21) regs.set_hl(Imm16()); break;              // LXI H,d16
    I8085_OP(0x31) regs.sp = Imm16(); break;                 // LXI SP,d16
    I8085_OP(0x02) board_.Write(regs.bc(), R<kA>()); break;  // STAX B
    I8085_OP(0x12) board_.Write(regs.de(), R<kA>()); break;  // STAX D
    I8085_OP(0x0A) R<kA>() = board_.Read(regs.bc()); break;  // LDAX B
    I8085_OP(0x1A) R<kA>() = board_.Read(regs.de()); break;  // LDAX D
    I8085_OP(0x03) regs.set_bc(Inx(regs.bc())); break;       // INX B
    I8085_OP(0x13) regs.set_de(Inx(regs.de())); break;       // INX D
    I8085_OP(0x23) regs.set_hl(Inx(regs.hl())); break;       // INX H
    I8085_OP(0x33) regs.sp = Inx(regs.sp); break;            // INX SP
    I8085_OP(0x0B) regs.set_bc(Dcx(regs.bc())); break;       // DCX B
    I8085_OP(0x1B) regs.set_de(Dcx(regs.de())); break;       // DCX D
    I8085_OP(0x2B) regs.set_hl(Dcx(regs.hl())); break;       // DCX H
    I8085_OP(0x3B) regs.sp = Dcx(regs.sp); break;            // DCX SP
    I8085_OP(0x09) Dad(regs.bc()); break;                    // DAD B
    I8085_OP(0x19) Dad(regs.de()); break;                    // DAD D
    I8085_OP(0x29) Dad(regs.hl()); break;                    // DAD H
    I8085_OP(0x39) Dad(regs.sp); break;                      // DAD SP
    I8085_OP(0x07) {                                         // RLC
      const uint8_t a = R<kA>();
      R<kA>() = static_cast<uint8_t>(a << 1 | a >> 7);
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (a >> 7));
      break;
    }
    I8085_OP(0x0F) {  // RRC
      const uint8_t a = R<kA>();
      R<kA>() = static_cast<uint8_t>(a >> 1 | a << 7);
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (a & 1));
      break;
    }
    I8085_OP(0x17) {  // RAL
      const uint8_t a = R<kA>();
      R<kA>() = static_cast<uint8_t>(a << 1 | (R<kF>() & kCY));
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (a >> 7));
      break;
    }
    I8085_OP(0x1F) {  // RAR
      const uint8_t a = R<kA>();
      R<kA>() = static_cast<uint8_t>(a >> 1 | (R<kF>() & kCY) << 7);
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (a & 1));
      break;
    }
    I8085_OP(0x20) {  // RIM: after a TRAP, IE as it was before the TRAP
      const bool ie = regs.rimAfterTrap ? regs.trapIe : regs.ie;
      regs.rimAfterTrap = false;
      R<kA>() = static_cast<uint8_t>((board_.Sid() ? 0x80 : 0) | (regs.pending & 0x70) | (ie ? 0x08 : 0) |
                                     (regs.mask & 0x07));
      break;
    }
    I8085_OP(0x30) {  // SIM
      const uint8_t a = R<kA>();
      if (a & 0x08) regs.mask = a & 0x07;
      if (a & 0x10) regs.pending = static_cast<uint8_t>(regs.pending & ~0x40);
      if (a & 0x40) {
        regs.sod = (a & 0x80) != 0;
        board_.Sod(regs.sod);
      }
      break;
    }
    I8085_OP(0x22) {  // SHLD a16
      const uint16_t addr = Imm16();
      board_.Write(addr, R<kL>());
      board_.Write(static_cast<uint16_t>(addr + 1), R<kH>());
      break;
    }
    I8085_OP(0x2A) {  // LHLD a16
      const uint16_t addr = Imm16();
      R<kL>() = board_.Read(addr);
      R<kH>() = board_.Read(static_cast<uint16_t>(addr + 1));
      break;
    }
    I8085_OP(0x32) board_.Write(Imm16(), R<kA>()); break;  // STA a16
    I8085_OP(0x3A) R<kA>() = board_.Read(Imm16()); break;  // LDA a16
    I8085_OP(0x27) {                                       // DAA
      const uint16_t v = Daa(R<kA>(), R<kF>());
      R<kA>() = static_cast<uint8_t>(v >> 8);
      R<kF>() = static_cast<uint8_t>(v);
      break;
    }
    I8085_OP(0x2F) R<kA>() = static_cast<uint8_t>(~R<kA>()); break;       // CMA
    I8085_OP(0x37) R<kF>() = static_cast<uint8_t>(R<kF>() | kCY); break;  // STC
    I8085_OP(0x3F) R<kF>() = static_cast<uint8_t>(R<kF>() ^ kCY); break;  // CMC
    I8085_OP(0xC3) regs.pc = Imm16(); break;                              // JMP a16
    I8085_OP(0xCD) {                                                      // CALL a16
      const uint16_t target = Imm16();
      Push(regs.pc);
      regs.pc = target;
      break;
    }
    I8085_OP(0xC9) regs.pc = Pop(); break;  // RET
    I8085_OP(0xC1) regs.set_bc(Pop()); break;  // POP B
    I8085_OP(0xD1) regs.set_de(Pop()); break;  // POP D
    I8085_OP(0xE1) regs.set_hl(Pop()); break;  // POP H
    I8085_OP(0xF1) {                           // POP PSW
      const uint16_t v = Pop();
      R<kF>() = static_cast<uint8_t>(v & 0xF7);
      R<kA>() = static_cast<uint8_t>(v >> 8);
      break;
    }
    I8085_OP(0xC5) Push(regs.bc()); break;  // PUSH B
    I8085_OP(0xD5) Push(regs.de()); break;  // PUSH D
    I8085_OP(0xE5) Push(regs.hl()); break;  // PUSH H
    I8085_OP(0xF5) Push(static_cast<uint16_t>(R<kA>() << 8 | R<kF>())); break;  // PUSH PSW
    I8085_OP(0xD3) {                                                      // OUT p8
      const uint8_t port = Imm8();
      board_.Out(port, R<kA>());
      break;
    }
    I8085_OP(0xDB) {  // IN p8
      const uint8_t port = Imm8();
      R<kA>() = board_.In(port);
      break;
    }
    I8085_OP(0xE3) {  // XTHL
      const uint8_t lo = board_.Read(regs.sp);
      const uint8_t hi = board_.Read(static_cast<uint16_t>(regs.sp + 1));
      board_.Write(regs.sp, R<kL>());
      board_.Write(static_cast<uint16_t>(regs.sp + 1), R<kH>());
      R<kL>() = lo;
      R<kH>() = hi;
      break;
    }
    I8085_OP(0xE9) regs.pc = regs.hl(); break;  // PCHL
    I8085_OP(0xF9) regs.sp = regs.hl(); break;  // SPHL
    I8085_OP(0xEB) {                            // XCHG
      const uint16_t de = regs.de();
      regs.set_de(regs.hl());
      regs.set_hl(de);
      break;
    }
    I8085_OP(0xF3) regs.ie = false; break;  // DI
    I8085_OP(0xFB)  // EI: in effect after the next instruction
      regs.ie = true;
      // The count is already past the EI.
      regs.eiAt = regs.instructions;
      break;

    // The undocumented instructions.
    I8085_OP(0x08) Dsub(); break;  // DSUB
    I8085_OP(0x10) {               // ARHL
      const uint16_t hl = regs.hl();
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~kCY) | (hl & 1));
      regs.set_hl(static_cast<uint16_t>((hl >> 1) | (hl & 0x8000)));
      break;
    }
    I8085_OP(0x18) {  // RDEL
      const uint16_t de = regs.de();
      regs.set_de(static_cast<uint16_t>(de << 1 | (R<kF>() & kCY)));
      // V: the shift changed the sign of D,E.
      R<kF>() = static_cast<uint8_t>((R<kF>() & ~(kCY | kV)) | (de >> 15) | (((de >> 15) ^ (de >> 14)) & 1) << 1);
      break;
    }
    I8085_OP(0x28) regs.set_de(static_cast<uint16_t>(regs.hl() + Imm8())); break;  // LDHI d8
    I8085_OP(0x38) regs.set_de(static_cast<uint16_t>(regs.sp + Imm8())); break;    // LDSI d8
    I8085_OP(0xCB)                                                                 // RSTV
      if (R<kF>() & kV) {
        Rst(0x40);
        Taken(0xCB);
      }
      break;
    I8085_OP(0xD9) {  // SHLX
      const uint16_t de = regs.de();
      board_.Write(de, R<kL>());
      board_.Write(static_cast<uint16_t>(de + 1), R<kH>());
      break;
    }
    I8085_OP(0xED) {  // LHLX
      const uint16_t de = regs.de();
      R<kL>() = board_.Read(de);
      R<kH>() = board_.Read(static_cast<uint16_t>(de + 1));
      break;
    }
    I8085_OP(0xDD) Jump(!(R<kF>() & kK), 0xDD); break;       // JNK a16
    I8085_OP(0xFD) Jump((R<kF>() & kK) != 0, 0xFD); break;  // JK a16
  }
  return true;
}

#undef I8085_OP
#undef I8085_MOV_ROW
#undef I8085_ALU_ROW
#undef I8085_REG_ROW
#undef I8085_COND_ROW
#undef I8085_INLINE
#undef I8085_STEP_INLINE

// Interrupts are taken between instructions by whoever steps the processor
// on a board that has them (the kit's monitor): StepWithInterrupts takes a
// due one, else executes an instruction. Step and Run alone never take one,
// so that the bare machines (kit85 cpm, the benchmarks) run the plain loop.
//
// TakeInterrupt takes the interrupt that is due, if any, as the chip does:
// PC pushed, IE cleared, a jump to 24h (TRAP), 3Ch, 34h or 2Ch. Returns its
// T-states, 0 when none was due. The instruction after an EI always runs
// first.
template <class Board>
int TakeInterrupt(Core<Board>& cpu) {
  Registers& regs = cpu.regs;
  if (!regs.trap && (!regs.ie || regs.instructions == regs.eiAt)) return 0;
  uint16_t vector;
  if (regs.trap) {
    regs.trap = false;
    regs.trapIe = regs.ie;
    regs.rimAfterTrap = true;
    vector = 0x24;
  } else {
    const uint8_t due = static_cast<uint8_t>(regs.pending & ~(regs.mask << 4) & 0x70);
    if (!regs.ie || due == 0) return 0;
    const uint8_t bit = due & 0x40 ? 0x40 : due & 0x20 ? 0x20 : 0x10;
    regs.pending = static_cast<uint8_t>(regs.pending & ~bit);
    vector = bit == 0x40 ? 0x3C : bit == 0x20 ? 0x34 : 0x2C;
  }
  regs.ie = false;
  regs.halted = false;
  cpu.Push(regs.pc);
  regs.pc = vector;
  regs.cycles += 12;
  return 12;
}

template <class Board>
int StepWithInterrupts(Core<Board>& cpu) {
  const Registers& r = cpu.regs;
  if (r.trap || (r.ie && (r.pending & ~(r.mask << 4) & 0x70) != 0)) {
    if (const int t = TakeInterrupt(cpu)) return t;
  }
  return cpu.Step();
}

}  // namespace i8085

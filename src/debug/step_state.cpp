#include "debug/step_state.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "monitor/exicuter.h"
#include "i8085/i8085.h"
#include "isa/opcodes.h"
#include "debug/history.h"
#include "panel/display.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace debug {

namespace {

// The wide form: texts one after the other, each with its length.
void PutText(std::string& wide, std::string_view t) {
  const uint32_t n = static_cast<uint32_t>(t.size());
  wide.append(reinterpret_cast<const char*>(&n), 4);
  wide.append(t);
}
std::string_view TakeText(std::string_view& wide) {
  assert(wide.size() >= 4);
  uint32_t n;
  std::memcpy(&n, wide.data(), 4);
  const std::string_view t = wide.substr(4, n);
  wide.remove_prefix(4 + n);
  return t;
}

// Word by word, so that the packed state is put together in registers and
// stored whole: byte writes into a buffer that is then copied as words
// would stall the copy.
struct KitPacked {
  uint64_t regs[7];   // A, B, C, D, E, H, L: each text as its one word (ShortText)
  int32_t pointer;
  uint32_t mpSize;
  uint32_t retSize;
  int32_t retTop;
  uint32_t mpTop;     // the four characters of the data stack's top entry
  uint32_t flags;     // Sign Zero AxCy Par Car b2 b4 b6 (bits 0-7), the mask's digits (bits 8-15)
};
static_assert(sizeof(KitPacked) == 80);

struct MonitorPacked {
  int64_t cycles;
  int32_t executionCount;
  int32_t dFlag;
  float intdelay;
  float intdelayStart;
  uint32_t memDisp;  // four characters
  uint32_t rest;     // DatDisp's two characters, the lengths (bits 16-18, 19-20), the bits (24-31)
};
static_assert(sizeof(MonitorPacked) == 32);

ShortText* Registers(Exicuter& x, ShortText* (&r)[7]) {
  ShortText* regs[7] = {&x.A, &x.B, &x.C, &x.D, &x.E, &x.H, &x.L};
  std::memcpy(r, regs, sizeof regs);
  return r[0];
}

int32_t* Flags(Exicuter& x, int32_t* (&f)[8]) {
  int32_t* flags[8] = {&x.Sign, &x.Zero, &x.AxCy, &x.Par, &x.Car, &x.b2, &x.b4, &x.b6};
  std::memcpy(f, flags, sizeof flags);
  return f[0];
}

// Which fields each instruction of the kit's model may change, from its
// encoding: bits 7-6 the group, 5-3 and 2-0 the register or condition.
constexpr uint32_t kRegOf[8] = {  // B C D E H L M A
    KitModelState::kRegA << 1, KitModelState::kRegA << 2, KitModelState::kRegA << 3, KitModelState::kRegA << 4,
    KitModelState::kRegA << 5, KitModelState::kRegA << 6, 0,                          KitModelState::kRegA};
constexpr uint32_t kPairOf[4] = {kRegOf[0] | kRegOf[1], kRegOf[2] | kRegOf[3], kRegOf[4] | kRegOf[5],
                                 KitModelState::kDataStack};

constexpr uint32_t KitWrites(int op) {
  using S = KitModelState;
  const uint32_t a = S::kRegA, h = kRegOf[4], l = kRegOf[5];
  const int mid = (op >> 3) & 7, lo = op & 7;
  uint32_t w = S::kPointer;
  switch (op >> 6) {
    case 1: return op == 0x76 ? S::kAnything : w | kRegOf[mid];  // MOV; HLT
    case 2: return w | a | S::kFlags;                              // the ALU's register forms
    case 0:
      switch (lo) {
        case 0:
          if (op == 0x00 || op == 0x08) return w;  // NOP; the port preset
          if (op == 0x20) return w | a;            // RIM
          if (op == 0x30) return w | S::kFlagBits;  // SIM
          return S::kAnything;
        case 1: return w | ((mid & 1) == 0 ? kPairOf[mid >> 1] : h | l | S::kFlags);  // LXI; DAD
        case 2:
          if (op == 0x0A || op == 0x1A || op == 0x3A) return w | a;  // LDAX, LDA
          if (op == 0x2A) return w | h | l;                           // LHLD
          return w;                                                   // STAX, SHLD, STA
        case 3: return w | kPairOf[mid >> 1];  // INX, DCX
        case 4:
        case 5: return w | kRegOf[mid] | S::kFlags;  // INR, DCR
        case 6: return w | kRegOf[mid];              // MVI
        default: return w | a | S::kFlags;           // the rotates, DAA, CMA, STC, CMC
      }
    default:
      switch (lo) {
        case 0:
        case 4: return w | S::kReturnStack;  // Rcc, Ccc
        case 1:
          if (op == 0xF1) return w | a | S::kFlags | S::kFlagBits | S::kDataStack;  // POP PSW
          if ((mid & 1) == 0) return w | kPairOf[mid >> 1] | S::kDataStack;       // POP
          if (op == 0xC9) return w | S::kReturnStack;                                // RET
          if (op == 0xE9) return w;                                                  // PCHL
          if (op == 0xF9) return w | S::kDataStack;                                  // SPHL
          return S::kAnything;
        case 2: return w;  // Jcc
        case 3:
          if (op == 0xCB) return S::kAnything;
          if (op == 0xDB) return w | a;                                // IN
          if (op == 0xE3) return w | h | l | S::kDataStack;            // XTHL
          if (op == 0xEB) return w | kPairOf[1] | kPairOf[2];          // XCHG
          return w;                                                    // JMP, OUT, DI, EI
        case 5:
          if ((mid & 1) == 0) return w | S::kDataStack;  // PUSH
          if (op == 0xCD) return w | S::kReturnStack;    // CALL
          if (op == 0xFD) return w | S::kMarks;          // the trace marker
          return S::kAnything;                           // the pause; DDh
        case 6: return w | a | S::kFlags;  // the ALU's immediate forms
        default: return w;                 // RST: a jump
      }
  }
}

struct WriteTable {
  uint16_t fields[256];
  constexpr WriteTable() : fields() {
    for (int op = 0; op < 256; ++op) fields[op] = static_cast<uint16_t>(KitWrites(op));
  }
};
constexpr WriteTable kWrites;

}  // namespace

uint32_t KitModelState::Writes(int op) {
  return op >= 0 && op < 256 ? uint32_t{kWrites.fields[op]} : uint32_t{kAnything};
}

uint64_t KitModelState::Words(uint32_t fields) {
  uint64_t w = 0;
  for (int r = 0; r < 7; ++r)
    if (fields & (kRegA << r)) w |= uint64_t{3} << (offsetof(KitPacked, regs) / 4 + 2 * static_cast<unsigned>(r));
  const auto word = [](std::size_t at) { return uint64_t{1} << (at / 4); };
  if (fields & kPointer) w |= word(offsetof(KitPacked, pointer));
  if (fields & kDataStack) w |= word(offsetof(KitPacked, mpSize)) | word(offsetof(KitPacked, mpTop));
  if (fields & kReturnStack) w |= word(offsetof(KitPacked, retSize)) | word(offsetof(KitPacked, retTop));
  if (fields & (kFlags | kFlagBits)) w |= word(offsetof(KitPacked, flags));
  return w;
}

KitModelState::KitModelState(Exicuter& x) : x_(x) {}

std::size_t KitModelState::Size() const { return sizeof(KitPacked); }

namespace {

constexpr std::size_t kPointerWord = offsetof(KitPacked, pointer) / 4;
constexpr std::size_t kMpSizeWord = offsetof(KitPacked, mpSize) / 4;
constexpr std::size_t kRetSizeWord = offsetof(KitPacked, retSize) / 4;
constexpr std::size_t kRetTopWord = offsetof(KitPacked, retTop) / 4;
constexpr std::size_t kMpTopWord = offsetof(KitPacked, mpTop) / 4;
constexpr std::size_t kFlagsWord = offsetof(KitPacked, flags) / 4;
static_assert(kMpSizeWord < kRetSizeWord && kRetTopWord < kMpTopWord && kMpTopWord < kFlagsWord,
              "SaveChanged takes the words in this order");

// Flags of 0 or 1 each pack into a bit: Sign Zero AxCy Par Car (bits 0-4);
// false for any other value.
inline bool FiveFlags(const Exicuter& x, uint32_t& bits) {
  const FlagBits& f = x;
  const uint32_t car = static_cast<uint32_t>(f.Car);
#if defined(__SSE2__)
  static_assert(offsetof(FlagBits, Zero) == 4 && offsetof(FlagBits, AxCy) == 8 && offsetof(FlagBits, Par) == 12);
  // Sign, Zero, AxCy and Par side by side: their low bits at once.
  __m128i four;
  std::memcpy(&four, &f, 16);
  bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(four, 31)))) | car << 4;
  const __m128i above = _mm_srli_epi32(four, 1);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) == 0xFFFF && car <= 1;
#else
  const uint32_t sign = static_cast<uint32_t>(f.Sign), zero = static_cast<uint32_t>(f.Zero),
                 axcy = static_cast<uint32_t>(f.AxCy), par = static_cast<uint32_t>(f.Par);
  bits = sign | zero << 1 | axcy << 2 | par << 3 | car << 4;
  return ((sign | zero | axcy | par | car) & ~1u) == 0;
#endif
}

// The data stack's top entry, its four characters as one word (0 for an
// empty stack); false for an entry of another length.
inline bool DataTop(const Exicuter& x, uint32_t& top) {
  top = 0;
  if (x.MPstack.empty()) return true;
  const std::string& t = x.MPstack.back();
  if (t.size() != 4) return false;
  std::memcpy(&top, t.data(), 4);
  return true;
}

}  // namespace

// b2, b4 and b6 (bits 5-7) and the mask's digits (bits 8-15).
inline bool KitModelState::PackFlagBits(uint32_t& bits) const {
  const Exicuter& x = x_;
  const uint32_t b2 = static_cast<uint32_t>(x.b2), b4 = static_cast<uint32_t>(x.b4), b6 = static_cast<uint32_t>(x.b6);
  bits = b2 << 5 | b4 << 6 | b6 << 7;
  bool packs = ((b2 | b4 | b6) & ~1u) == 0;
  // The mask changes only with SIM: its packed form is kept for the text
  // last seen.
  if (x.maskstatus.size() != 8) return false;
  uint64_t text;
  std::memcpy(&text, x.maskstatus.data(), 8);
  if (text != lastMaskText_) {
    lastMaskText_ = text;
    lastMaskOk_ = true;
    lastMask_ = 0;
    for (char c : x.maskstatus) {
      lastMaskOk_ = lastMaskOk_ && (c == '0' || c == '1');
      lastMask_ = static_cast<uint8_t>(lastMask_ << 1 | (c == '1' ? 1 : 0));
    }
  }
  bits |= static_cast<uint32_t>(lastMask_) << 8;
  return packs && lastMaskOk_;
}

bool KitModelState::SavePacked(uint32_t* out) const { return PackWords(out); }

inline bool KitModelState::PackWords(uint32_t* out) const {
  const Exicuter& x = x_;
  // The register texts as they are held: a word each.
  const uint64_t regs[7] = {x.A.word(), x.B.word(), x.C.word(), x.D.word(), x.E.word(), x.H.word(), x.L.word()};
  std::memcpy(out, regs, sizeof regs);
  out[kPointerWord] = static_cast<uint32_t>(x.pointer);
  out[kMpSizeWord] = static_cast<uint32_t>(x.MPstack.size());
  out[kRetSizeWord] = static_cast<uint32_t>(x.tem_pnt.size());
  out[kRetTopWord] = static_cast<uint32_t>(x.tem_pnt.empty() ? 0 : x.tem_pnt.back());
  uint32_t top, five, bits;
  const bool topPacks = DataTop(x, top);
  const bool flagsPack = FiveFlags(x, five);
  const bool bitsPack = PackFlagBits(bits);
  out[kMpTopWord] = top;
  out[kFlagsWord] = five | bits;
  return topPacks && flagsPack && bitsPack;
}

bool KitModelState::Save(uint8_t* out, std::string& wide) const {
  if (SavePacked(reinterpret_cast<uint32_t*>(out))) return true;
  const Exicuter& x = x_;
  const ShortText* const regs[7] = {&x.A, &x.B, &x.C, &x.D, &x.E, &x.H, &x.L};
  const int32_t* const flags[8] = {&x.Sign, &x.Zero, &x.AxCy, &x.Par, &x.Car, &x.b2, &x.b4, &x.b6};
  wide.clear();
  for (const ShortText* r : regs) PutText(wide, *r);
  for (const int32_t* fl : flags) wide.append(reinterpret_cast<const char*>(fl), 4);
  PutText(wide, x.maskstatus);
  PutText(wide, x.MPstack.empty() ? std::string_view() : std::string_view(x.MPstack.back()));
  return false;
}

void KitModelState::Restore(const uint8_t* in, std::string_view wide) {
  Exicuter& x = x_;
  KitPacked p;
  std::memcpy(&p, in, sizeof p);
  x.pointer = p.pointer;
  ShortText* regs[7];
  Registers(x, regs);
  int32_t* flags[8];
  Flags(x, flags);
  char top[4];
  std::memcpy(top, &p.mpTop, 4);
  std::string_view mpTop(top, 4);
  if (wide.empty()) {
    for (int i = 0; i < 7; ++i) regs[i]->set_word(p.regs[i]);
    for (int i = 0; i < 8; ++i) *flags[i] = (p.flags >> i) & 1;
    char mask[8];
    for (int i = 0; i < 8; ++i) mask[i] = static_cast<char>('0' + ((p.flags >> (15 - i)) & 1));
    if (x.maskstatus != std::string_view(mask, 8)) x.maskstatus.assign(mask, 8);
  } else {
    for (ShortText* r : regs) r->assign(TakeText(wide));
    for (int32_t* f : flags) {
      std::memcpy(f, wide.data(), 4);
      wide.remove_prefix(4);
    }
    x.maskstatus.assign(TakeText(wide));
    mpTop = TakeText(wide);
  }
  // The step popped at most the top entry of each stack and pushed after
  // that: below the old top nothing has changed.
  if (p.mpSize == 0) {
    x.MPstack.clear();
  } else {
    assert(x.MPstack.size() + 1 >= p.mpSize);
    x.MPstack.resize(p.mpSize - 1);
    x.MPstack.emplace_back(mpTop);
  }
  if (p.retSize == 0) {
    x.tem_pnt.clear();
  } else {
    assert(x.tem_pnt.size() + 1 >= p.retSize);
    x.tem_pnt.resize(p.retSize - 1);
    x.tem_pnt.push_back(p.retTop);
  }
}

int32_t KitModelState::ProgramCounter() const { return x_.pointer; }

int64_t KitModelState::CallDepth() const { return static_cast<int64_t>(x_.tem_pnt.size()); }

int KitModelState::CallLength(int opcode) const {
  if (opcode < 0 || opcode > 255) return 0;
  const OpcodeInfo& op = OpcodeTable(CpuModel::kKit)[static_cast<std::size_t>(opcode)];
  // CALL and the eight conditional calls; RST pushes nothing in the kit.
  if (op.defined && op.group == OpGroup::kBranch && op.form == OperandForm::kA16 && op.name[0] == 'C') return op.bytes;
  return 0;
}

namespace {

struct ExactPacked {
  i8085::Registers regs;
  uint32_t model;  // 1: the exact model runs
  uint32_t hasRegs;
};

}  // namespace

// In whole groups of 16 bytes: a part that a step keeps from the step
// before needs no comparing then (History::Open).
std::size_t ExactModelState::Size() const { return (sizeof(ExactPacked) + 15) / 16 * 16; }

bool ExactModelState::Save(uint8_t* out, std::string&) const {
  const i8085::Registers* r = x_.exactModelRegisters();
  if (r != nullptr) {
    std::memcpy(out + offsetof(ExactPacked, regs), r, sizeof *r);
  } else {
    std::memset(out + offsetof(ExactPacked, regs), 0, sizeof(i8085::Registers));
  }
  const uint32_t exact = x_.model == CpuModel::kIntel8085 ? 1 : 0;
  const uint32_t has = r != nullptr ? 1 : 0;
  std::memcpy(out + offsetof(ExactPacked, model), &exact, 4);
  std::memcpy(out + offsetof(ExactPacked, hasRegs), &has, 4);
  return true;
}

void ExactModelState::Restore(const uint8_t* in, std::string_view) {
  ExactPacked p;
  std::memcpy(&p, in, sizeof p);
  x_.model = p.model == 1 ? CpuModel::kIntel8085 : CpuModel::kKit;
  if (p.hasRegs != 0) x_.RestoreExact(p.regs);
}

int32_t ExactModelState::ProgramCounter() const {
  const i8085::Registers* r = x_.exactRegisters();
  return r ? r->pc : x_.pointer;
}

int64_t ExactModelState::CallDepth() const {
  // The stack grows down: a call takes SP two lower.
  const i8085::Registers* r = x_.exactRegisters();
  return r ? -static_cast<int64_t>(r->sp) : 0;
}

int ExactModelState::CallLength(int opcode) const {
  if (opcode < 0 || opcode > 255) return 0;
  const OpcodeInfo& op = OpcodeTable(CpuModel::kIntel8085)[static_cast<std::size_t>(opcode)];
  if (!op.defined || op.group != OpGroup::kBranch) return 0;
  // CALL, the conditional calls, RST n and RSTV: each pushes its return.
  if (op.form == OperandForm::kA16 && op.name[0] == 'C') return op.bytes;
  if (std::string_view(op.name) == "RST" || std::string_view(op.name) == "RSTV") return op.bytes;
  return 0;
}

namespace {

static_assert(sizeof(KitPacked) + (sizeof(ExactPacked) + 15) / 16 * 16 + sizeof(MonitorPacked) + 4 <=
                  4 * History::kMaxStateWords,
              "a step's state must fit the history's words");

enum : uint8_t {
  kWat = 1,
  kDelayStarted = 2,
  kRunExecute = 4,
  kGochk = 8,
  kCompileSucess = 16,
  kErrorend = 32,
  kMemMode = 64,
  kSegmentFont = 128,
};

bool SegmentFont(const Display& d) { return !d.svndisp.empty() && d.svndisp[0]->font() == d.seven && d.seven != d.digi; }

}  // namespace

std::size_t MonitorState::Size() const { return sizeof(MonitorPacked); }

bool MonitorState::SavePacked(uint32_t (&out)[8]) const {
  static_assert(sizeof out == sizeof(MonitorPacked));
  return PackWords(out);
}

inline bool MonitorState::PackWords(uint32_t* out) const {
  const uint64_t cycles = static_cast<uint64_t>(x_.cycles);
  out[offsetof(MonitorPacked, cycles) / 4] = static_cast<uint32_t>(cycles);
  out[offsetof(MonitorPacked, cycles) / 4 + 1] = static_cast<uint32_t>(cycles >> 32);
  out[offsetof(MonitorPacked, executionCount) / 4] = static_cast<uint32_t>(x_.executionCount);
  out[offsetof(MonitorPacked, dFlag) / 4] = static_cast<uint32_t>(x_.dFlag);
  std::memcpy(&out[offsetof(MonitorPacked, intdelay) / 4], &x_.intdelay, 4);
  std::memcpy(&out[offsetof(MonitorPacked, intdelayStart) / 4], &x_.intdelayStart, 4);
  const uint32_t bits = (x_.wat ? kWat : 0) | (x_.delayStarted ? kDelayStarted : 0) | (x_.RunExecute ? kRunExecute : 0) |
                        (x_.gochk ? kGochk : 0) | (x_.compileSucess ? kCompileSucess : 0) |
                        (x_.errorend ? kErrorend : 0) | (d_.MemMode ? kMemMode : 0) | (SegmentFont(d_) ? kSegmentFont : 0);
  return PackPanel(out[offsetof(MonitorPacked, memDisp) / 4], out[offsetof(MonitorPacked, rest) / 4], bits);
}

inline bool MonitorState::PackPanel(uint32_t& memWord, uint32_t& restWord, uint32_t bits) const {
  // The fields hold four and two characters nearly always.
  const std::string& m = d_.MemDisp;
  const std::string& t = d_.DatDisp;
  const bool packs = m.size() <= 4 && t.size() <= 2;
  uint32_t mem = 0, dat = 0;
  if (packs) {
    if (m.size() == 4) {
      std::memcpy(&mem, m.data(), 4);
    } else {
      for (std::size_t i = 0; i < m.size(); ++i) mem |= static_cast<uint32_t>(static_cast<unsigned char>(m[i])) << (8 * i);
    }
    if (t.size() == 2) {
      uint16_t two;
      std::memcpy(&two, t.data(), 2);
      dat = two;
    } else {
      for (std::size_t i = 0; i < t.size(); ++i) dat |= static_cast<uint32_t>(static_cast<unsigned char>(t[i])) << (8 * i);
    }
  }
  memWord = mem;
  restWord = dat | static_cast<uint32_t>(m.size() & 7) << 16 | static_cast<uint32_t>(t.size() & 3) << 19 | bits << 24;
  return packs;
}

bool MonitorState::Save(uint8_t* out, std::string& wide) const {
  uint32_t words[8];
  const bool packs = SavePacked(words);
  std::memcpy(out, words, sizeof words);
  if (packs) return true;
  wide.clear();
  PutText(wide, d_.MemDisp);
  PutText(wide, d_.DatDisp);
  return false;
}

void MonitorState::SaveCycles(uint8_t* out) const { std::memcpy(out + offsetof(MonitorPacked, cycles), &x_.cycles, 8); }

void MonitorState::Restore(const uint8_t* in, std::string_view wide) {
  MonitorPacked p;
  std::memcpy(&p, in, sizeof p);
  const uint32_t bits = p.rest >> 24;
  x_.cycles = p.cycles;
  x_.executionCount = p.executionCount;
  x_.dFlag = p.dFlag;
  x_.intdelay = p.intdelay;
  x_.intdelayStart = p.intdelayStart;
  x_.wat = (bits & kWat) != 0;
  x_.delayStarted = (bits & kDelayStarted) != 0;
  x_.RunExecute = (bits & kRunExecute) != 0;
  x_.gochk = (bits & kGochk) != 0;
  x_.compileSucess = (bits & kCompileSucess) != 0;
  x_.errorend = (bits & kErrorend) != 0;
  d_.MemMode = (bits & kMemMode) != 0;
  if (wide.empty()) {
    char m[4], t[2];
    std::memcpy(m, &p.memDisp, 4);
    t[0] = static_cast<char>(p.rest);
    t[1] = static_cast<char>(p.rest >> 8);
    const std::string_view mv(m, (p.rest >> 16) & 7), tv(t, (p.rest >> 19) & 3);
    if (d_.MemDisp != mv) d_.MemDisp.assign(mv);
    if (d_.DatDisp != tv) d_.DatDisp.assign(tv);
  } else {
    d_.MemDisp.assign(TakeText(wide));
    d_.DatDisp.assign(TakeText(wide));
  }
  const engine::Font* font = (bits & kSegmentFont) != 0 ? d_.seven : d_.digi;
  for (std::size_t i = 0; i < 6 && i < d_.svndisp.size(); ++i) d_.svndisp[i]->SetFont(font);
}

namespace {

// Where a run step's words are: the kit model's part after the exact
// model's, the monitor's, the flags word.
constexpr std::size_t kChainedKitAt = (sizeof(ExactPacked) + 15) / 16;
constexpr std::size_t kChainedMonitorAt = kChainedKitAt * 4 + sizeof(KitPacked) / 4;

// Word i of the newest state becomes v: where it differs, its old value
// goes to the entry at `out` (which moves past it) and bit i into
// `changed`.
[[gnu::always_inline]] inline void ChangeWord(uint32_t* newest, std::size_t i, uint32_t v, uint8_t*& out,
                                              uint64_t& changed) {
  const uint32_t was = newest[i];
  if (v == was) return;
  std::memcpy(out, &was, 4);
  out += 4;
  changed |= uint64_t{1} << i;
  newest[i] = v;
}

}  // namespace

bool KitModelState::RunStepLayout(std::size_t at, std::size_t monitorAt, std::size_t flagsAt) {
  return at == kChainedKitAt * 4 && monitorAt == kChainedMonitorAt && flagsAt == kChainedMonitorAt + 8;
}

bool KitModelState::OpenChainedStep(History& history, int op) const {
  const uint32_t fields = Writes(op);
  if ((fields & kAnything) != 0) return false;
  return OpenStepWordsOf(fields, history);
}

bool KitModelState::OpenRunStep(History& history, const MonitorState& monitor) const {
  constexpr std::size_t at = kChainedKitAt * 4, monitorAt = kChainedMonitorAt, flagsAt = monitorAt + 8;
  constexpr std::size_t end = (flagsAt + 4) / 4 * 4;
  static_assert(at % 4 == 0 && end <= History::kMaxStateWords);
  uint32_t* const newest = history.MutableNewest();
#if defined(__SSE2__)
  // The next state's words put together four at a time in registers and
  // compared with the newest state's as they stand: words stored one by
  // one and read back four at a time would wait for the stores.
  static_assert(monitorAt == at + 20 && flagsAt == monitorAt + 8 && end == flagsAt + 4);
  static_assert(offsetof(KitPacked, regs) == 0 && kPointerWord == 14 && kMpSizeWord == 15 && kRetSizeWord == 16 &&
                kRetTopWord == 17 && kMpTopWord == 18 && kFlagsWord == 19);
  const Exicuter& x = x_;
  uint32_t top, five, bits;
  uint32_t mon[8];
  if (!DataTop(x, top) || !FiveFlags(x, five) || !PackFlagBits(bits) || !monitor.PackWords(mon)) return false;
  const uint64_t l = x.L.word();
  const auto pair = [](const ShortText& low, const ShortText& high) {
    return _mm_set_epi64x(static_cast<long long>(high.word()), static_cast<long long>(low.word()));
  };
  const auto four = [](uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return _mm_set_epi32(static_cast<int>(w3), static_cast<int>(w2), static_cast<int>(w1), static_cast<int>(w0));
  };
  const __m128i next[7] = {
      pair(x.A, x.B),
      pair(x.C, x.D),
      pair(x.E, x.H),
      four(static_cast<uint32_t>(l), static_cast<uint32_t>(l >> 32), static_cast<uint32_t>(x.pointer),
           static_cast<uint32_t>(x.MPstack.size())),
      four(static_cast<uint32_t>(x.tem_pnt.size()), static_cast<uint32_t>(x.tem_pnt.empty() ? 0 : x.tem_pnt.back()), top,
           five | bits),
      four(mon[0], mon[1], mon[2], mon[3]),
      four(mon[4], mon[5], mon[6], mon[7]),
  };
  const auto same = [&](std::size_t g) {
    return _mm_cmpeq_epi32(next[g], _mm_loadu_si128(reinterpret_cast<const __m128i*>(newest + at + 4 * g)));
  };
  const unsigned kitSame = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(same(0), same(1)), _mm_packs_epi32(same(2), same(3)))));
  const unsigned restSame = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(same(4), same(5)), _mm_packs_epi32(same(6), same(6)))));
  // The flags word of a run step is 0; the words past it are the newest's.
  const uint64_t changed = static_cast<uint64_t>(~kitSame & 0xFFFF) << at |
                           static_cast<uint64_t>(~restSame & 0xFFF) << (at + 16) |
                           static_cast<uint64_t>(newest[flagsAt] != 0) << flagsAt;
#else
  // The whole next state from this part on, compared four words at a
  // time; the words past the flags word are the newest's.
  alignas(16) uint32_t next[History::kMaxStateWords];
  if (!PackWords(next + at) || !monitor.PackWords(next + monitorAt)) return false;
  next[flagsAt] = 0;
  for (std::size_t i = flagsAt + 1; i < end; ++i) next[i] = newest[i];
  const uint64_t changed = History::DifferentWords(newest, next, at, end);
#endif
  uint8_t scratch[History::kMaxEntry];
  uint8_t* const entry = history.EntryFor(scratch);
  uint8_t* out = entry + History::kStateHead;
  for (uint64_t m = changed; m != 0; m &= m - 1) {
    std::memcpy(out, &newest[__builtin_ctzll(m)], 4);
    out += 4;
  }
#if defined(__SSE2__)
  for (std::size_t g = 0; g < 7; ++g) _mm_storeu_si128(reinterpret_cast<__m128i*>(newest + at + 4 * g), next[g]);
  newest[flagsAt] = 0;
#else
  for (std::size_t i = at; i < end; ++i) newest[i] = next[i];
#endif
  history.OpenEntry(entry, scratch, changed, static_cast<std::size_t>(out - entry - History::kStateHead) / 4);
  return true;
}

inline bool KitModelState::StepWords(uint32_t fields, uint32_t* const newest, uint8_t*& out, uint64_t& changedWords) const {
  constexpr std::size_t at = kChainedKitAt * 4, monitorAt = kChainedMonitorAt;
  const Exicuter& x = x_;
  // First what may not pack.
  uint32_t top = 0, flags = 0;
  if ((fields & kDataStack) != 0) {
    if (!DataTop(x, top)) return false;
  }
  if ((fields & (kFlags | kFlagBits)) != 0) {
    const uint32_t before = newest[at + kFlagsWord];
    uint32_t five = before & 0x1F, bits = before & ~0x1Fu;
    if ((fields & kFlags) && !FiveFlags(x, five)) return false;
    if ((fields & kFlagBits) && !PackFlagBits(bits)) return false;
    flags = five | bits;
  }
  // Every value read before the first word is written (the words could
  // be anything the compiler reads for them).
  const uint64_t regs[7] = {x.A.word(), x.B.word(), x.C.word(), x.D.word(), x.E.word(), x.H.word(), x.L.word()};
  const uint32_t pointer = static_cast<uint32_t>(x.pointer);
  const uint32_t mpSize = (fields & kDataStack) != 0 ? static_cast<uint32_t>(x.MPstack.size()) : 0;
  uint32_t retSize = 0, retTop = 0;
  if ((fields & kReturnStack) != 0) {
    retSize = static_cast<uint32_t>(x.tem_pnt.size());
    retTop = static_cast<uint32_t>(x.tem_pnt.empty() ? 0 : x.tem_pnt.back());
  }
  const uint64_t cycles = static_cast<uint64_t>(x.cycles);
  const uint32_t marks = static_cast<uint32_t>(x.dFlag);
  // Then the words that may differ, in order: each one that does goes to
  // the entry as it was, and into the newest state as it is.
  uint64_t changed = 0;
  const auto word = [&](std::size_t i, uint32_t v) __attribute__((always_inline)) {
    ChangeWord(newest, i, v, out, changed);
  };
  // A 64-bit value in two words, the low one first.
  const auto pair = [&](std::size_t i, uint64_t v) __attribute__((always_inline)) {
    uint64_t was;
    std::memcpy(&was, &newest[i], 8);
    const uint64_t diff = v ^ was;
    if (static_cast<uint32_t>(diff) != 0) {
      std::memcpy(out, &was, 4);
      out += 4;
      changed |= uint64_t{1} << i;
    }
    // A text longer than four characters, or the T-states' high word.
    if ((diff >> 32) != 0) [[unlikely]] {
      const uint32_t high = static_cast<uint32_t>(was >> 32);
      std::memcpy(out, &high, 4);
      out += 4;
      changed |= uint64_t{2} << i;
    }
    std::memcpy(&newest[i], &v, 8);
  };
  for (unsigned r = 0; r < 7; ++r)
    if ((fields & (kRegA << r)) != 0) pair(at + 2 * r, regs[r]);
  word(at + kPointerWord, pointer);
  if ((fields & kDataStack) != 0) word(at + kMpSizeWord, mpSize);
  if ((fields & kReturnStack) != 0) {
    word(at + kRetSizeWord, retSize);
    word(at + kRetTopWord, retTop);
  }
  if ((fields & kDataStack) != 0) word(at + kMpTopWord, top);
  if ((fields & (kFlags | kFlagBits)) != 0) word(at + kFlagsWord, flags);
  static_assert(offsetof(MonitorPacked, cycles) == 0 && offsetof(MonitorPacked, dFlag) == 12);
  pair(monitorAt, cycles);
  if ((fields & kMarks) != 0) word(monitorAt + 3, marks);
  changedWords = changed;
  return true;
}

bool KitModelState::OpenStepWordsOf(uint32_t fields, History& history) const {
  uint8_t scratch[History::kMaxEntry];
  uint8_t* const entry = history.EntryFor(scratch);
  uint8_t* out = entry + History::kStateHead;
  uint64_t changed;
  if (!StepWords(fields, history.MutableNewest(), out, changed)) return false;
  history.OpenEntry(entry, scratch, changed, static_cast<std::size_t>(out - entry - History::kStateHead) / 4);
  return true;
}

inline bool KitModelState::OpenAcrossFrame(uint32_t fields, History& history, const MonitorState& monitor) const {
  constexpr std::size_t memAt = kChainedMonitorAt + offsetof(MonitorPacked, memDisp) / 4;
  constexpr std::size_t restAt = kChainedMonitorAt + offsetof(MonitorPacked, rest) / 4;
  static_assert(restAt == memAt + 1 && offsetof(MonitorPacked, rest) + 4 == sizeof(MonitorPacked));
  uint32_t* const newest = history.MutableNewest();
  // The end of a frame writes the panel's two fields and nothing else of
  // the state: the monitor's bits are the newest step's.
  uint32_t mem, rest;
  if (!monitor.PackPanel(mem, rest, newest[restAt] >> 24)) return false;
  uint8_t scratch[History::kMaxEntry];
  uint8_t* const entry = history.EntryFor(scratch);
  uint8_t* out = entry + History::kStateHead;
  uint64_t changed;
  // The instruction's words, the T-state count and the markers' count,
  // then the panel's, in order.
  if (!StepWords(fields, newest, out, changed)) return false;
  ChangeWord(newest, memAt, mem, out, changed);
  ChangeWord(newest, restAt, rest, out, changed);
  history.OpenEntry(entry, scratch, changed, static_cast<std::size_t>(out - entry - History::kStateHead) / 4);
  return true;
}

// One function for each instruction's fields: what they do not name
// costs nothing at all. The step's entry goes straight into the ring but
// where the ring is about to wrap, or needs room made.
template <uint32_t kFields>
bool KitModelState::RunStepAs(void* context, int) {
  const ChainedRun& run = *static_cast<const ChainedRun*>(context);
  History& history = *run.history;
  // Every other way goes through one call, so that this one keeps its
  // values in registers that need no saving.
  if (!run.chained || !history.Direct()) [[unlikely]] {
    if (run.acrossFrame) return RunAcrossFrame<kFields>(context);
    return RunStepOther(context, kFields);
  }
  uint8_t* const entry = history.DirectEntry();
  uint8_t* out = entry + History::kStateHead;
  uint64_t changed;
  if (!run.model->StepWords(kFields, history.MutableNewest(), out, changed)) [[unlikely]]
    return RunStepUnchained(context, 0);
  history.OpenDirect(entry, out, changed);
  return true;
}

bool KitModelState::RunStepOther(void* context, uint32_t fields) {
  const ChainedRun& run = *static_cast<const ChainedRun*>(context);
  if (run.chained && run.model->OpenStepWordsOf(fields, *run.history)) return true;
  return run.hooks->BeforeRunStep();
}

template <uint32_t kFields>
bool KitModelState::RunAcrossFrame(void* context) {
  ChainedRun& run = *static_cast<ChainedRun*>(context);
  run.acrossFrame = false;
  if (run.model->OpenAcrossFrame(kFields, *run.history, *run.monitor)) {
    run.chained = true;
    return true;
  }
  return run.hooks->BeforeRunStep();
}

bool KitModelState::RunStepUnchained(void* context, int) {
  return static_cast<const ChainedRun*>(context)->hooks->BeforeRunStep();
}

template <std::size_t... kOps>
constexpr std::array<StepHooks::RunStepFn, 257> KitModelState::RunStepTable(std::index_sequence<kOps...>) {
  return {{&KitModelState::RunStepUnchained,
           ((KitWrites(static_cast<int>(kOps)) & kAnything) != 0
                ? &KitModelState::RunStepUnchained
                : &KitModelState::RunStepAs<KitWrites(static_cast<int>(kOps)) & ~uint32_t{kAnything}>)...}};
}

#if !defined(__EMSCRIPTEN__)
const StepHooks::RunStepFn* KitModelState::ChainedRunSteps() {
  static constexpr std::array<StepHooks::RunStepFn, 257> kSteps = RunStepTable(std::make_index_sequence<256>{});
  return kSteps.data();
}
#endif

}  // namespace debug

// The simulated 8085 of the kit.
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
// A run executes exactly ten steps per frame; each step fetches through the
// memory store, executes, refreshes the register panel, appends a trace line
// (at most 150 a run) and shows the address and opcode on the panel.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/opcodes.h"
#include "cpu/run_status.h"
#include "cpu/step_hooks.h"
#include "engine/engine.h"
#include "memory/dat.h"
#include "panel/display.h"
#include "text/bin_convert.h"

class int_Ads;
struct ExactModel;
namespace i8085 {
struct Registers;
}

// How fast a run goes: ten instructions a frame (the kit's own pace), the
// T-states of a 3.072 MHz 8085 in the frame's time, as many as fit in a
// few milliseconds of each frame, or N instructions a frame.
enum class RunSpeed : uint8_t { kKit, kReal, kMax, kSteps };

// Short texts are put together as words (see AddressChars and PairChars).
static_assert(std::endian::native == std::endian::little, "texts are put together a word at a time");

class Exicuter : public engine::SceneObject, public FlagBits, public RunStatus {
 public:
  // The trace console keeps this many of its newest lines.
  static constexpr std::size_t kConsoleLines = 1000;
  static constexpr int32_t kTraceLimit = 150;
  // Entries either stack holds at most: the two-byte words of the 64 KiB
  // address space.
  static constexpr std::size_t kStackLimit = 32768;

  Exicuter(engine::Engine& engine, Dat& dat);
  ~Exicuter() override;
  // The panel is made after the processor (the processor's update runs
  // first in a frame) and wired here before the scene is created.
  void SetDisplay(Display& display) { display_ = &display; }
  // The debugger, told of every step (see step_hooks.h); nullptr: none.
  void SetStepHooks(StepHooks* hooks) { hooks_ = hooks; }

  // Program counter: the address of the instruction to execute next;
  // 10000h after an undefined opcode.
  int32_t pointer = 0;
  std::string A = "00", B = "00", C = "00", D = "00", E = "00", H = "00", L = "00";

  std::vector<int32_t> tem_pnt;     // return addresses, bottom first
  std::vector<std::string> MPstack; // data entries, bottom first
  std::array<std::optional<std::string>, 256> port_address;
  std::string maskstatus = "11111111";
  int32_t b2 = 0, b4 = 0, b6 = 0;   // bits 5, 3 and 1 of the flag byte
  std::string Temp_Register;
  bool RunExecute = false;
  int32_t executionCount = 0;
  bool wat = false;                 // a pause is pending or in progress
  float intdelay = 0;
  float intdelayStart = 0;
  bool delayStarted = false;
  int32_t dFlag = 0;                // trace markers written
  int32_t si = 0, ze = 0, ax = 0, pa = 0, ca = 0;  // flags at frame start

  // Set by the scene.
  engine::Label *Ae = nullptr, *Be = nullptr, *Ce = nullptr, *De = nullptr, *Ee = nullptr,
                *He = nullptr, *Le = nullptr;
  engine::Label* Flge = nullptr;
  engine::Label* console = nullptr;
  engine::Element* prgmrunblock = nullptr;
  int_Ads* intAd = nullptr;
  engine::Element* singlerunpannel = nullptr;
  engine::Label* snglstpexctlog = nullptr;
  engine::Label* nextdat = nullptr;

  // The processor model and the run speed: settings, remembered in the
  // store under kModelKey and kSpeedKey. The kit's own model is the
  // default. In the exact Intel 8085 model (exact_run.cpp) the processor
  // is i8085::Core on the kit's board; the registers, flags and pointer
  // above then mirror it for the panel and the trace.
  static constexpr const char* kModelKey = "cpumodel";
  static constexpr const char* kSpeedKey = "cpuspeed";
  static constexpr double kRealHz = 3'072'000;
  CpuModel model = CpuModel::kKit;
  RunSpeed speed = RunSpeed::kKit;
  int32_t speedSteps = 10;  // instructions a frame at RunSpeed::kSteps
  int64_t cycles = 0;       // T-states since the run or single stepping started
  // Selects a model; the registers carry over (each value as a byte).
  void SetModel(CpuModel m, bool remember = true);
  // "kit", "real", "max" or a count from 1 to 1000000; false for any other
  // text, which changes nothing.
  bool SetSpeed(std::string_view text, bool remember = true);
  std::string SpeedText() const;
  // The exact model's registers (nullptr in the kit's model).
  const i8085::Registers* exactRegisters() const;
  // The interrupt buttons of the exact model: "TRAP", "7.5", "6.5" or
  // "5.5". False in the kit's model, which has no interrupts, or for any
  // other name.
  bool RaiseInterrupt(std::string_view line);
  // The exact model's registers as a step back puts them back (any model),
  // mirrored into the texts, flags and pointer when it is the model.
  void RestoreExact(const i8085::Registers& r);
  const i8085::Registers* exactModelRegisters() const;
  // The page's input-port panel: what IN of the port reads (both models),
  // a byte text of one or two hexadecimal digits.
  bool SetInputPort(int port, std::string_view value);

  // The keys.
  void GO();
  void Fill();
  void StopExecution();
  void SingleStepGo();
  void snglnext();
  void stopSinglestep();

  void Create() override;
  void Start() override;
  void Update() override;

  // The processor's own steps. Public so that tests can drive them.
  void StartExecution(std::string_view startadress);
  void updateExecute();
  void exe(std::string_view opcd);
  void Setval();
  void AppendConsole(std::string_view line);
  void singlestpexctdisp();

  // The memory operand M: the cell addressed by H and L.
  std::string getMdat();
  void SetMdat(std::string_view dat);

  // Arithmetic primitives.
  std::string Add(int32_t op1, int32_t op2, int32_t icar);
  std::string Sub(int32_t op1, int32_t op2, int32_t icar);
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

  // The console's lines, oldest first, as their lengths; and the whole
  // console put back as the debugger had kept it (a step back).
  const std::deque<std::size_t>& consoleLineLengths() const { return consoleLineLengths_; }
  void RestoreConsole(std::string_view text, std::deque<std::size_t> lengths);
  // Setval writes a label only when its register differs from what it gave
  // the label last; after the labels were written by others (a step back
  // puts them back as they were), it must look at every one again.
  void ForgetPanel() {
    for (auto*& l : shownLabel_) l = nullptr;
    shownFlagLabel_ = nullptr;
  }

  Display& display() { return *display_; }
  Dat& memory() { return dat_; }

 private:
  friend class KitBoard;
  // The exact model's run loop, step and single step (exact_run.cpp).
  void ExactFrame();
  bool ExactStep(bool show);
  void ExactSingleStep();
  void ExactStartAt(int32_t address);
  // Copies the exact model's registers into the texts, flags and pointer
  // that the panel, the trace and the state show.
  void MirrorExact();
  void AppendExactTrace(uint16_t address, std::string_view opcode);
  // Adds the 8085's T-states of the kit model's instruction `opcode`,
  // executed at `at`: a conditional one counts as taken when the pointer
  // did not move on to the next instruction.
  void CountKitTStates(std::string_view opcode, int32_t at) {
    const int op = OpcodeOf(opcode);
    if (op < 0) return;
    const OpcodeInfo& info = OpcodeTable(CpuModel::kKit)[static_cast<std::size_t>(op)];
    cycles += info.tstates_taken != info.tstates && pointer != at + info.bytes ? info.tstates_taken : info.tstates;
  }
  // The kit model's steps of one frame at a speed other than the kit's.
  void KitFrameAtSpeed();
  // How many T-states the frame may run at RunSpeed::kReal.
  int64_t RealBudget();
  double runStartTime_ = 0;
  std::unique_ptr<ExactModel> exact_;

  // Setval where a step refreshes the register panel; within a frame's
  // steps (deferRefresh_) only noted, and done once after them.
  void RefreshPanel();
  void AppendTraceLine(std::string_view address, std::string_view opcode);
  void Undefined();
  // Error 06: a return or DAD SP found its stack empty. Nothing else changes.
  void StackEmpty();
  // Error 07: true, with the error shown, when a stack of `entries` entries
  // is full. Nothing else changes.
  bool StackFull(std::size_t entries);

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
  // Operand byte k (1 or 2) of the instruction at pointer: two characters.
  std::string Operand(int k);
  // The same two characters, in out.
  std::string_view OperandChars(int k, char (&out)[2]);
  // The 16-bit operand as text: operand byte 2, then operand byte 1.
  std::string Target();
  // The value of the 16-bit operand (Operand always gives two characters).
  int32_t TargetValue();
  // Two register texts, each widened to two characters, as one pair text.
  static std::string PairText(std::string_view hi, std::string_view lo);
  static void PairChars(std::string_view hi, std::string_view lo, char out[4]);

  // The address after the instruction that exe is executing: pointer plus
  // its length from the instruction table. An instruction that goes on to
  // the next one sets pointer to it.
  int32_t next_ = 0;

  // The instructions. Each one does all of its work, the program counter
  // included; one helper serves every register (ares style).
  // data_transfer.cpp
  void op_nop();
  void op_hlt();
  void op_mov(std::string& dst, const std::string& src);
  void op_mov_from_m(std::string& dst);
  void op_mov_to_m(const std::string& src);
  void op_mvi(std::string& dst);
  void op_mvi_m();
  void op_lxi(std::string& hi, std::string& lo);
  void op_ldax(const std::string& hi, const std::string& lo);
  void op_stax(const std::string& hi, const std::string& lo);
  void op_lda();
  void op_sta();
  void op_lhld();
  void op_shld();
  void op_xchg();
  // arithmetic.cpp
  enum class AluOp { kAdd, kAdc, kSub, kSbb, kAna, kXra, kOra, kCmp };
  void op_alu(AluOp op, std::string_view operand);
  void op_inr(std::string& r);
  void op_inr_m();
  void op_dcr(std::string& r);
  void op_dcr_m();
  void op_inx(std::string& hi, std::string& lo);
  void op_dcx(std::string& hi, std::string& lo);
  void op_dad(const std::string& hi, const std::string& lo);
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
  void op_push(const std::string& hi, const std::string& lo);
  void op_push_psw();
  void op_pop(std::string& hi, std::string& lo);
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

  // What Setval last gave each register label, packed (see exicuter.cpp).
  void ShowRegister(int i, engine::Label* label, const std::string& text);
  bool deferRefresh_ = false;
  bool refreshPending_ = false;
  engine::Label* shownLabel_[7] = {};
  uint32_t shownRegs_[7] = {};
  engine::Label* shownFlagLabel_ = nullptr;
  unsigned shownFlags_ = 0;

  engine::Engine& engine_;
  Dat& dat_;
  Display* display_ = nullptr;
  StepHooks* hooks_ = nullptr;
  std::deque<std::size_t> consoleLineLengths_;
  std::string traceLine_;
};

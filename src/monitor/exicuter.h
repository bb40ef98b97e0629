// The kit's monitor: GO, EXEC, single step, the run loop's frame with its
// end conditions, the register panel and the trace line, and the advert at
// the end of a run. It drives the selected processor model: the kit's own
// (KitModel, kit_model.h, whose registers, stacks and flags are the public
// fields below) or the exact Intel 8085 (exact_model.h), each behind the
// same small interface (Processor, processor.h).
//
// At the kit's own speed a run executes exactly ten steps per frame (the
// other speeds give a frame more); each step fetches through the memory
// store, executes, refreshes the register panel, appends a trace line (at
// most 150 a run) and shows the address and opcode on the panel.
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

#include "kitcpu/kit_model.h"
#include "isa/opcodes.h"
#include "monitor/max_slice.h"
#include "monitor/processor.h"
#include "panel/run_status.h"
#include "monitor/step_hooks.h"
#include "monitor/step_observer.h"
#include "engine/engine.h"
#include "memory/dat.h"
#include "panel/display.h"
#include "lab/bus.h"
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

class Exicuter : public engine::SceneObject, public KitModel, public RunStatus {
 public:
  // The trace console keeps this many of its newest lines.
  static constexpr std::size_t kConsoleLines = 1000;
  static constexpr int32_t kTraceLimit = 150;

  Exicuter(engine::Engine& engine, Dat& dat);
  ~Exicuter() override;
  // The panel is made after the processor (the processor's update runs
  // first in a frame) and wired here before the scene is created.
  void SetDisplay(Display& display) { display_ = &display; }
  // The debugger, told of every step (see step_hooks.h); nullptr: none.
  void SetStepHooks(StepHooks* hooks) { hooks_ = hooks; }
  // The observer of the machine's steps (see step_observer.h); nullptr:
  // none.
  void SetStepObserver(StepObserver* observer) {
    observer_ = observer;
    observeRuns_ = observeRuns_ && observer != nullptr;
  }
  // Whether the observer hears every step of the kit model's runs too
  // (the shadow 8085 needs them); when not, a run's step costs it nothing.
  void ObserveRunSteps(bool on) { observeRuns_ = on && observer_ != nullptr; }
  // The lab bench's bus: the devices at the ports, told of every
  // instruction's T-states while it is active; nullptr: none.
  void SetBus(lab::Bus* bus) {
    bus_ = bus;
    if (bus_ != nullptr) bus_->SetProcessor(&busLines_);
  }
  lab::Bus* ActiveBus() const { return bus_ != nullptr && bus_->active() ? bus_ : nullptr; }

  bool RunExecute = false;
  int32_t executionCount = 0;
  bool wat = false;                 // a pause is pending or in progress
  float intdelay = 0;
  float intdelayStart = 0;
  bool delayStarted = false;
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
  // Counts the changes to the exact model's registers or to the selected
  // model that come from outside the exact model's own steps (a model
  // switch, a restore): in the kit's model nothing else changes them.
  uint32_t exactChanges() const { return exactChanges_; }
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
  void Draw() override;

  // The processor's own steps. Public so that tests can drive them.
  void StartExecution(std::string_view startadress);
  void updateExecute();
  void Setval();
  void AppendConsole(std::string_view line);
  void singlestpexctdisp();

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
  friend class KitModelBoard;
  // The two models as the monitor drives them (processor.h): the kit's own
  // through updateExecute (exicuter.cpp), the exact one through ExactFrame
  // and ExactSingleStep (exact_run.cpp).
  class KitProcessor final : public Processor {
   public:
    explicit KitProcessor(Exicuter& x) : x_(x) {}
    void StartAt(int32_t) override {}
    void RunFrame() override;
    void SingleStep() override;

   private:
    Exicuter& x_;
  };
  class ExactProcessor final : public Processor {
   public:
    explicit ExactProcessor(Exicuter& x) : x_(x) {}
    void StartAt(int32_t address) override { x_.ExactStartAt(address); }
    void RunFrame() override { x_.ExactFrame(); }
    void SingleStep() override { x_.ExactSingleStep(); }

   private:
    Exicuter& x_;
  };
  KitProcessor kitProcessor_{*this};
  ExactProcessor exactProcessor_{*this};
  // The selected model.
  Processor& processor() {
    if (model == CpuModel::kIntel8085) return exactProcessor_;
    return kitProcessor_;
  }
  // The exact model's run loop, step and single step (exact_run.cpp).
  void ExactFrame();
  bool ExactStep(bool show);
  void ExactSingleStep();
  void ExactStartAt(int32_t address);
  // Copies the exact model's registers into the texts, flags and pointer
  // that the panel, the trace and the state show.
  void MirrorExact();
  void AppendExactTrace(uint16_t address, std::string_view opcode);
  // Adds the 8085's T-states of the kit model's instruction `op` (the byte
  // exe decoded; none for -1 or a byte that names no instruction),
  // executed at `at`: a conditional one counts as taken when the pointer
  // did not move on to the next instruction.
  void CountKitTStates(int op, int32_t at);
  // The same T-states of an instruction (op 0 to 255).
  int KitTStates(int op, int32_t at) const;
  // One step of the exact model, interrupts included, with the bench's
  // lines and time when a bus is active.
  int ExactBusStep(lab::Bus& bus);
  // Up to n untraced steps of the exact model (the frame's tight loop).
  template <bool kBus>
  int64_t QuickSteps(int64_t n, int64_t cycleLimit, StepHooks* recorder, uint16_t& last);
  // The bench's edges on the exact model's TRAP and RST 7.5.
  class BusLines final : public lab::ProcessorLines {
   public:
    explicit BusLines(Exicuter& x) : x_(x) {}
    void RaiseTrap() override;
    void RaiseRst75() override;

   private:
    Exicuter& x_;
  };
  BusLines busLines_{*this};
  lab::Bus* bus_ = nullptr;
  // The kit model's steps of one frame at a speed other than the kit's.
  void KitFrameAtSpeed();
  // How many T-states the frame may run at RunSpeed::kReal.
  int64_t RealBudget();
  double runStartTime_ = 0;
  // The share of a frame at RunSpeed::kMax.
  MaxSlice maxSlice_;
  std::unique_ptr<ExactModel> exact_;
  uint32_t exactChanges_ = 0;

  // Setval where a step refreshes the register panel; within a frame's
  // steps (deferRefresh_) only noted, and done once after them.
  void RefreshPanel();
  void AppendTraceLine(std::string_view address, std::string_view opcode);
  // What Setval last gave each register label, packed (see exicuter.cpp).
  void ShowRegister(int i, engine::Label* label, const ShortText& text);
  bool deferRefresh_ = false;
  bool refreshPending_ = false;
  // The address and opcode a run's step puts on the panel's fields
  // (ShowRunning), kept until the frame's steps are done: the step's
  // address as a number (its text is made once, at the frame's end), or
  // -1 and the address text of a negative counter.
  void ShowRunning(int32_t at, std::string_view address, std::string_view opcode);
  void ShowPendingRunning();
  bool runningShowPending_ = false;
  int32_t runningAt_ = -1;
  // The opcode of the last step of the last frame's tight loop when the
  // loop ended with its frame's steps (the run going on), else -1: the
  // next frame's loop goes on from it when that frame follows directly.
  int carriedOp_ = -1;
  ShortText runningAddress_, runningOpcode_;
  // Up to n steps of a run within a frame's steps, each as updateExecute
  // takes it; ends early when the run ends or, with untilPause, when a
  // pause is pending.
  void KitSteps(int64_t n, bool untilPause);
  // The steps past the trace's lines, with the bench's bus when active;
  // kPlain: neither the bus nor an observer of the run's steps. carried:
  // the opcode of the step before the first one, when nothing has run
  // since but the end of its frame, else -1.
  template <bool kPlain>
  void QuickKitSteps(int64_t n, bool untilPause, lab::Bus* bus, int carried);
  engine::Label* shownLabel_[7] = {};
  uint64_t shownRegs_[7] = {};
  engine::Label* shownFlagLabel_ = nullptr;
  unsigned shownFlags_ = 0;

  engine::Engine& engine_;
  Dat& dat_;
  Display* display_ = nullptr;
  StepHooks* hooks_ = nullptr;
  StepObserver* observer_ = nullptr;
  bool observeRuns_ = false;
  std::deque<std::size_t> consoleLineLengths_;
  std::string traceLine_;
};

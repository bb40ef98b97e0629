// What the processor tells a debugger about its steps: the handful of calls
// that a step history and breakpoints need, made only while a debugger is
// attached (Exicuter::SetStepHooks). Memory changes reach the debugger
// through the store's own observer (CellObserver in memory/dat.h), so the
// instructions themselves know nothing of it.
//
// A debugger that records history takes the processor's small state in the
// two Before...Step calls and journals the rest as it changes: the console
// lines, the port writes (18h and 19h with the panel's output buffer) and
// the cells.
#pragma once

#include <array>
#include <string_view>

class StepHooks {
 public:
  virtual ~StepHooks() = default;
  // Whether BeforeRunStep must see every step of a run (a breakpoint or a
  // stop is set); when not, a run may take its steps in a tight loop, and
  // calls BeforeQuickStep before each when RecordsSteps.
  virtual bool NeedsEveryStep() const = 0;
  virtual bool RecordsSteps() const = 0;
  // A run's tight loop is about to execute the instruction at the program
  // counter (the exact model's; the panel and the texts follow only at the
  // end of the frame).
  virtual void BeforeQuickStep() = 0;
  // A run is about to fetch the instruction at the program counter. False:
  // it does not, the debugger has stopped the run there (a breakpoint).
  virtual bool BeforeRunStep() = 0;
  // The same, from a run loop whose step follows its step before directly:
  // when `previous` is not -1, that one executed the kit model's
  // instruction `previous` (its byte), and nothing but the loop's own
  // counting of the T-states ran since (no trace line, no pause) or, in a
  // frame that directly follows the one of that step
  // (engine::Engine::FollowsFrame), the end of that frame and the start of
  // this one: the frame's objects updated, the run's panel fields
  // written, nothing else of the machine changed. A debugger may then look
  // only at what that instruction and the frame's end can change.
  virtual bool BeforeRunStepAfter(int previous) {
    (void)previous;
    return BeforeRunStep();
  }
  // BeforeRunStepAfter as a plain call, for a loop that takes many steps:
  // after[previous + 1](context, previous), the function chosen by the
  // instruction before (the first one for none, -1). A debugger may give
  // each instruction a function of its own; by default each one calls
  // BeforeRunStepAfter. Valid until the loop's steps are done.
  using RunStepFn = bool (*)(void* context, int previous);
  struct RunSteps {
    const RunStepFn* after = nullptr;  // 257 functions
    void* context = nullptr;
  };
  virtual RunSteps RunStepsAfter();
  // STEP is about to execute the instruction at the program counter.
  virtual void BeforeSingleStep() = 0;
  // A run (EXEC after GO) or a single-step session (SS GO) begins, before
  // anything of it changes: a history starts anew here.
  virtual void SessionStarted() = 0;
  // EXEC without GO. True when the debugger has continued a run that it
  // stopped; false leaves the key to its error.
  virtual bool ContinueRun() = 0;
  // The console gained a line at its end.
  virtual void ConsoleAppended() = 0;
  // The console is about to lose its oldest line, `line`.
  virtual void ConsoleDropping(std::string_view line) = 0;
  // Port `port` (0 to 255) is about to be written; for 18h and 19h the
  // panel's output buffer changes with it.
  virtual void BeforePortWrite(int port) = 0;

 private:
  static bool CallRunStepAfter(void* hooks, int previous) {
    return static_cast<StepHooks*>(hooks)->BeforeRunStepAfter(previous);
  }
  static constexpr std::array<RunStepFn, 257> kVirtualRunSteps = [] {
    std::array<RunStepFn, 257> a{};
    for (RunStepFn& f : a) f = &CallRunStepAfter;
    return a;
  }();
};

inline StepHooks::RunSteps StepHooks::RunStepsAfter() { return {kVirtualRunSteps.data(), this}; }

// The debugger: breakpoints, stepping back, step over and run to here.
//
// It hangs on the processor's step hooks and the memory's cell observer and
// keeps a history of every instruction of the current run or single-step
// session (a new run after GO, or SS GO, starts it anew): the small state
// before each instruction, and a journal of what was overwritten from then
// on, the cells (and cells created), the ports, the panel's output buffer,
// the console's lines and the single-step panel's labels. A step back
// replays that journal backwards, so memory, the store included, holds
// exactly what it held before the undone instructions; stepping forward
// again executes them again, to the same state.
//
// Changes made between two instructions (a cell typed in, a register edited
// at a breakpoint) belong to the instruction before them: stepping back
// over it undoes them too, back to the state before it.
//
// A run stops before an instruction at a breakpoint, at the address of a
// run to here, or at the return of a stepped-over call, and the kit is then
// in single stepping there, as SS GO leaves it: STEP goes on one
// instruction, EXEC (without GO) continues the run. The same holds after a
// step back. Such a stop shows no advert: the run is not over.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/step_hooks.h"
#include "debug/breakpoints.h"
#include "debug/history.h"
#include "debug/step_state.h"
#include "engine/engine.h"
#include "memory/dat.h"

class Display;
class Exicuter;
namespace i8085 {
struct Registers;
}

namespace debug {

class Debugger : public engine::SceneObject, public StepHooks, public CellObserver {
 public:
  Debugger(Exicuter& x, Display& d, Dat& dat, engine::PrefStore& store);
  ~Debugger() override;

  // Set by the scene: where the debugger's messages are shown.
  engine::Label* debugmsg = nullptr;

  void Start() override;
  // Once a frame: whatever runs between two frames (a key, a script line)
  // may change any part of the state. A run's steps go on chained into
  // the next frame only where the run loop says that it directly follows
  // this one (a step after the one before), and then with the panel's two
  // fields compared too: the end of this frame writes them.
  void Update() override {
    chain_.acrossFrame = chain_.chained;
    chain_.chained = false;
  }

  Breakpoints& breakpoints() { return breakpoints_; }
  const Breakpoints& breakpoints() const { return breakpoints_; }
  // How many instructions a step back can undo.
  std::size_t history() const { return history_.steps(); }
  // The bytes the history's steps and journal take.
  std::size_t historyBytes() const { return history_.bytesUsed(); }
  const History& historyRing() const { return history_; }

  // Undoes up to n instructions; returns how many. Fewer than n (none at
  // the start of the history) leaves a message saying so.
  int Back(int n);
  // STEP, except that a call whose condition holds runs on to its return
  // (or a breakpoint before it). Refused, with a message, during a run.
  bool Over();
  // Runs from the program counter until the instruction at address (or a
  // breakpoint, or the end of the run). Refused, with a message, during a
  // run.
  bool RunTo(uint16_t address);
  // The Debug tab's Step and Step over: STEP (or Over) while single
  // stepping, else nothing but a message that says what to do first (a
  // run in progress, or no single stepping to go on with). True when it
  // stepped.
  bool PageStep(bool over);
  // SS END: the run the debugger stopped is no longer continued by EXEC.
  void EndStepping();
  // A register ("A", "B", ..., "L") or flag ("S", "Z", "AC", "P", "CY")
  // changed between steps; false, with a message, for a bad name or value
  // (a register takes two hexadecimal digits, a flag 0 or 1).
  bool SetRegister(std::string_view name, std::string_view value);

  // For the page (debug_view.cpp): the view of the 256-byte page of memory
  // holding `page`, the registers, flags and stacks, the breakpoints and
  // the history, as one JSON object; and a command by name: "back" (arg: a
  // count, default 1), "over", "runto" (arg: an address), "break",
  // "unbreak", "toggle" (an address), "setreg" ("A=3E", "CY=1"), "poke"
  // ("2005=3E", a cell as NEXT stores it). False when it was refused or
  // malformed; message() says why.
  std::string ViewJson(uint16_t page) const;
  bool Command(std::string_view op, std::string_view arg);

  // The last message ("" after a command that went as asked).
  const std::string& message() const { return message_; }
  // Cells whose value the last step, run or step back changed.
  bool Changed(uint16_t cell) const { return (changed_[cell >> 6] >> (cell & 63)) & 1; }

  // With recording off no history is kept (and none is left); breakpoints
  // still stop runs. On by default.
  void SetRecording(bool on);
  bool recording() const { return recording_; }

  // StepHooks.
  bool NeedsEveryStep() const override {
    return breakpoints_.size() > 0 || runTo_ >= 0 || overReturn_ >= 0 || skipNext_;
  }
  bool RecordsSteps() const override { return recording_; }
  void BeforeQuickStep() override;
  bool BeforeRunStep() override;
  bool BeforeRunStepAfter(int previous) override;
  RunSteps RunStepsAfter() override;
  void BeforeSingleStep() override;
  void SessionStarted() override;
  bool ContinueRun() override;
  void ConsoleAppended() override;
  void ConsoleDropping(std::string_view line) override;
  void BeforePortWrite(int port) override;
  // CellObserver.
  void BeforeCellWrite(uint16_t cell, CellState before, std::string_view value) override;
  void BeforeEntryWrite(std::string_view key, std::string_view value) override;
  void BeforeDeleteAll() override;
  // A cell written with the text it holds changes nothing here.
  bool HearsUnchangedCells() const override { return false; }

 private:
  bool Journaling() const { return recording_ && !history_.empty(); }
  void OddCellWrite(uint16_t cell, std::string_view value);
  void OpenStep(bool single);
  bool RunStep();
  // A run step's state in the kit's model, compared with the newest
  // step's and changed in place in the history (all but the exact model's
  // part). False, with nothing done, where OpenStep must take the whole
  // state: another model, an empty history, an exact part changed since,
  // or a state that does not pack.
  bool OpenRunStep();
  void UndoNewest(bool& single);
  void Apply(const DeltaView& d);
  void FlushConsole();
  // Stops a run where it stands, without ending it: single stepping at the
  // program counter, as SS GO shows it.
  void StopHere();
  void ShowSingleStepLabels();
  bool SetExactRegister(const i8085::Registers& now, std::string_view name, std::string_view value);
  // The single-step panel's labels and the register panel's.
  std::array<engine::Label*, 10> PanelLabels() const;
  void Resume(bool skipFirst);
  void ClearTargets();
  void Say(std::string text);
  void MarkChanged(uint16_t cell) { changed_[cell >> 6] |= uint64_t{1} << (cell & 63); }

  Exicuter& x_;
  Display& d_;
  Dat& dat_;
  engine::PrefStore& store_;
  Breakpoints breakpoints_;
  // The active model's adapter.
  ModelState& Model();
  KitModelState model_;
  ExactModelState exact_;
  MonitorState monitor_;
  // Where each part sits in a step's state: the exact model's, the kit
  // model's, the monitor's, then the flags word.
  const std::size_t exactBytes_, modelBytes_, monitorBytes_;
  History history_;
  bool recording_ = true;

  // The kit is stopped where a run was stopped or stepped back to: EXEC
  // continues from there.
  bool resumable_ = false;
  // The first instruction of a continued run is not stopped at.
  bool skipNext_ = false;
  int32_t runTo_ = -1;
  int32_t overReturn_ = -1;
  int64_t overDepth_ = -1;

  std::array<uint64_t, 1024> changed_{};
  std::string message_;

  // A step back's working copy of the console, made at its first console
  // entry.
  bool consoleTaken_ = false;
  std::deque<std::string> consoleLines_;
  std::string wideModel_, wideMonitor_;
  std::string wideExact_;  // the exact model's part always packs: never written
  // The newest step's kit-model part: whether it was wide, and its wide
  // form; and whether the last step was taken by BeforeQuickStep after a
  // full one (a frame's first quick step takes the full state).
  bool newestModelWide_ = false;
  std::string newestWide_;
  bool lastKitPartKept_ = false;
  // The newest step was opened in the kit's model, when the exact model's
  // changes from outside its steps stood at exactChangesSeen_.
  bool exactPartKept_ = false;
  uint32_t exactChangesSeen_ = 0;
  bool exactInBoth_ = false;
  // The monitor's fields may have changed since the newest step (an OUT to
  // port 18h or 19h), or that step's were wide.
  bool monitorTouched_ = false;
  bool newestMonitorWide_ = false;
  // chained: the newest step was opened by a kit run step, in the kit's
  // model with the exact part kept and a state that packs, no breakpoint
  // or stop is set, and nothing but that step's instruction may have run
  // since, nor an OUT to the panel's ports (every other call clears it).
  KitModelState::ChainedRun chain_;
  // Where the kit model's part, the monitor's and the flags word start,
  // in words.
  const std::size_t kitWord_, monitorWord_, flagWord_;
  std::vector<uint8_t> state_;
};

}  // namespace debug

// The small state of a step, packed into a fixed number of bytes: what a
// history keeps for every instruction, before it runs. A step's state is
// made of parts, each with its adapter: the processor model's (registers,
// flags, program counter, and for the kit's model its two stacks), and the
// monitor's (the run loop's flags and counters, the panel's fields).
//
// A part that does not pack (a text longer than the packed form holds)
// says so and hands its whole state over as a wide form, which the history
// journals beside the step. The kit's own rules keep every text short, so
// that is the rare path.
//
// A new processor model plugs in with one adapter: its registers, about 16
// bytes for the exact 8085, whose stack is memory and so is journaled with
// the cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "monitor/step_hooks.h"

class Display;
class Exicuter;

namespace debug {

class History;
class MonitorState;

class StepState {
 public:
  virtual ~StepState() = default;
  // Bytes of the packed form.
  virtual std::size_t Size() const = 0;
  // Packs the state now into out (Size() bytes). When it does not pack,
  // returns false with the whole state in wide.
  virtual bool Save(uint8_t* out, std::string& wide) const = 0;
  // Puts back a state that Save took: from out, or from wide when Save
  // returned false (wide is then not empty).
  virtual void Restore(const uint8_t* in, std::string_view wide) = 0;
};

// Whether depth `now` is deeper than `then`: their difference as a signed
// 16-bit number is positive.
inline bool Deeper(int64_t now, int64_t then) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(now - then) & 0xFFFF)) > 0;
}

// What stepping over and running to an address need of a processor model.
class ModelState : public StepState {
 public:
  virtual int32_t ProgramCounter() const = 0;
  // How deep the calls are: grows with a call, shrinks with its return.
  // Depths compare modulo 64 KiB (see Deeper): the 8085's stack pointer
  // wraps, and a program that starts with SP at 0000h calls down to FFFEh.
  virtual int64_t CallDepth() const = 0;
  // The length of the call instruction that `opcode` names, or 0 when it
  // names no call.
  virtual int CallLength(int opcode) const = 0;
};

// The kit's model: register texts, flags, the counter, the interrupt mask
// and the two stacks. An instruction pops at most one entry of each stack,
// so the stacks' sizes and top entries before it are enough to undo it.
class KitModelState : public ModelState {
 public:
  // The packed form field by field, as an instruction changes it (memory,
  // the ports and the console aside: the journal keeps those).
  enum Field : uint32_t {
    kRegA = 1u << 0,  // A, B, C, D, E, H, L: a bit each, in this order
    kPointer = 1u << 7,
    kDataStack = 1u << 8,    // MPstack's size and top entry
    kReturnStack = 1u << 9,  // tem_pnt's size and top entry
    kFlags = 1u << 10,       // Sign, Zero, AxCy, Par, Car
    kFlagBits = 1u << 11,    // b2, b4, b6 and the interrupt mask
    kAllFields = (1u << 12) - 1,
    // Not the model's own: the trace markers' count (dFlag, the monitor's
    // part), and whatever else (the run waits, ends, or is told of an
    // opcode that names no instruction).
    kMarks = 1u << 12,
    kAnything = 1u << 13,
  };
  // What the kit model's instruction `op` (a byte) may change.
  static uint32_t Writes(int op);
  // The words of the packed form that `fields` fill: bit i, word i.
  static uint64_t Words(uint32_t fields);

  explicit KitModelState(Exicuter& x);
  std::size_t Size() const override;
  bool Save(uint8_t* out, std::string& wide) const override;
  // Save's packed form into out (Size() bytes, whole words); false, with
  // every word written, when it does not pack.
  bool SavePacked(uint32_t* out) const;
  // Opens the history's next step for a run step of the kit's model,
  // from the newest step's state changed in place where it differs: every
  // word of this part and the monitor's (the exact model's part is the
  // newest step's), and the flags word (0: a run step that packs). For the
  // layout of a step's state that RunStepLayout accepts (in words: this
  // part, the monitor's, the flags word). False, with nothing done, when
  // the state does not pack.
  bool OpenRunStep(History& history, const MonitorState& monitor) const;
  // The same for a run step that follows the newest step directly, whose
  // instruction was `op` (a byte): only what Writes(op) names and the
  // T-state count (kMarks: and the markers' count) can differ. False,
  // with nothing done, for an instruction that may change anything, or a
  // state that does not pack.
  bool OpenChainedStep(History& history, int op) const;
  // A run loop's chained steps as plain calls (StepHooks::RunStepsAfter):
  // for the instruction the step before executed, the function that opens
  // the next step as OpenChainedStep does, when `chained` of the ChainedRun
  // it is given says that the step follows the newest directly; any other
  // step (and one that OpenChainedStep would refuse) is the hooks'
  // BeforeRunStep.
  struct ChainedRun {
    const KitModelState* model = nullptr;
    History* history = nullptr;
    StepHooks* hooks = nullptr;
    const MonitorState* monitor = nullptr;
    bool chained = false;
    // The chain as it stood at the end of the last frame: a step of a run
    // that goes on in a frame that directly follows may follow it, with
    // the panel's two fields compared too.
    bool acrossFrame = false;
    // The next run step looks at the whole state.
    void Break() { chained = acrossFrame = false; }
  };
  // Natively only: the page takes BeforeRunStepAfter's way.
  static const StepHooks::RunStepFn* ChainedRunSteps();
  static bool RunStepLayout(std::size_t at, std::size_t monitorAt, std::size_t flagsAt);
  void Restore(const uint8_t* in, std::string_view wide) override;
  int32_t ProgramCounter() const override;
  int64_t CallDepth() const override;
  int CallLength(int opcode) const override;

 private:
  bool PackFlagBits(uint32_t& bits) const;
  [[gnu::always_inline]] bool PackWords(uint32_t* out) const;
  // The words of `fields` compared, the newest state changed in place
  // and the old words written from `out` on (out moves past them); false,
  // with nothing done, when the state does not pack. Inlined where
  // `fields` is a constant, so that each instruction's copy holds only
  // its own.
  [[gnu::always_inline]] bool StepWords(uint32_t fields, uint32_t* newest, uint8_t*& out, uint64_t& changed) const;
  // OpenChainedStep for the instruction's fields, wherever the entry goes.
  bool OpenStepWordsOf(uint32_t fields, History& history) const;
  // The same for the first step of a frame that directly follows the one
  // of the step before: the panel's two fields compared too.
  [[gnu::always_inline]] bool OpenAcrossFrame(uint32_t fields, History& history, const MonitorState& monitor) const;
  template <uint32_t kFields>
  static bool RunStepAs(void* run, int previous);
  static bool RunStepUnchained(void* run, int previous);
  [[gnu::noinline]] static bool RunStepOther(void* run, uint32_t fields);
  // The first step of a frame that directly follows the one before, for
  // the instruction's fields.
  template <uint32_t kFields>
  [[gnu::noinline]] static bool RunAcrossFrame(void* run);
  template <std::size_t... kOps>
  static constexpr std::array<StepHooks::RunStepFn, 257> RunStepTable(std::index_sequence<kOps...>);

  Exicuter& x_;
  mutable uint64_t lastMaskText_ = 0;
  mutable uint8_t lastMask_ = 0;
  mutable bool lastMaskOk_ = false;
};

// The exact Intel 8085: its registers (a plain value) and which of the two
// models runs. Its stack is memory, journaled with
// the cells. Saved in either model, so that a step back across a change of
// model gives back the model too.
class ExactModelState : public ModelState {
 public:
  explicit ExactModelState(Exicuter& x) : x_(x) {}
  std::size_t Size() const override;
  bool Save(uint8_t* out, std::string& wide) const override;
  void Restore(const uint8_t* in, std::string_view wide) override;
  int32_t ProgramCounter() const override;
  int64_t CallDepth() const override;
  int CallLength(int opcode) const override;

 private:
  Exicuter& x_;
};

// The monitor of the board: the run loop's flags, the pause, the trace
// counters, the T-state count, and the panel's two fields, entry mode and
// digit font.
class MonitorState : public StepState {
 public:
  MonitorState(Exicuter& x, Display& d) : x_(x), d_(d) {}
  std::size_t Size() const override;
  bool Save(uint8_t* out, std::string& wide) const override;
  // Only the T-state count, into a packed form that is otherwise kept.
  void SaveCycles(uint8_t* out) const;
  // The packed form as words; false when it does not pack.
  bool SavePacked(uint32_t (&out)[8]) const;
  // The same into out[0] to out[7], inlined where it is called.
  [[gnu::always_inline]] bool PackWords(uint32_t* out) const;
  // The panel's two fields, MemDisp in memWord and DatDisp with the
  // lengths and `bits` (the monitor's flags, as PackWords puts them) in
  // restWord; false when they do not pack.
  [[gnu::always_inline]] bool PackPanel(uint32_t& memWord, uint32_t& restWord, uint32_t bits) const;
  void Restore(const uint8_t* in, std::string_view wide) override;

 private:
  Exicuter& x_;
  Display& d_;
};

}  // namespace debug

// What the monitor asks of a processor model: the same few calls for the
// kit's own model and for the exact Intel 8085. The monitor (Exicuter)
// picks the selected model once for each key or frame and calls it through
// this interface; within a frame the model's own loop runs its steps, so
// no step pays for the choice.
#pragma once

#include <cstdint>

class Processor {
 public:
  // A run (EXEC) or single stepping (SS GO) begins at `address`, already
  // in the monitor's program counter.
  virtual void StartAt(int32_t address) = 0;
  // The steps of one frame of a run, at the monitor's speed, with the end
  // conditions of the run, the trace and the panel.
  virtual void RunFrame() = 0;
  // STEP: the one instruction at the program counter.
  virtual void SingleStep() = 0;

 protected:
  ~Processor() = default;
};

// What the processor tells an observer of its steps that looks at the
// machine rather than keeps its history (the bus, the flags, a second
// processor beside the kit's model): a call before and after each step of
// either model, made only while an observer is set
// (Exicuter::SetStepObserver). `single` is true for STEP and for the
// steps of a run that the monitor takes one at a time (the exact model's
// traced steps); the exact model's tight loop calls nothing, and the kit
// model's run steps call it only while Exicuter::ObserveRunSteps is on.
#pragma once

#include <cstdint>

class Exicuter;

class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // A run or single stepping starts at `address` (already the pointer).
  virtual void SessionStarted(Exicuter& x) = 0;
  virtual void BeforeStep(Exicuter& x, bool single) = 0;
  virtual void AfterStep(Exicuter& x, bool single) = 0;
};

// The scope: what the kit shows of the processor's working beside the
// panel. It observes the monitor's steps (step_observer.h) and keeps, for
// the last instruction stepped, its machine cycles with the values on the
// bus (the exact model's own; in the kit's model the values the kit's
// registers give, its two stacks having no address), and the working of
// the last instruction that changed flags. It also runs the shadow 8085
// beside the kit's model (shadow.h).
//
// The kit model's run steps reach it only while the shadow runs
// (Exicuter::ObserveRunSteps); the bus and the flags are taken on STEP and
// on the steps the monitor takes one at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "i8085/bus_cycles.h"
#include "monitor/step_observer.h"
#include "scope/flag_work.h"

class Exicuter;

namespace scope {

class Shadow;

class Scope final : public StepObserver {
 public:
  Scope();
  ~Scope() override;

  void SessionStarted(Exicuter& x) override;
  void BeforeStep(Exicuter& x, bool single) override;
  void AfterStep(Exicuter& x, bool single) override;

  // The machine cycles of the last instruction stepped (empty before the
  // first).
  const i8085::BusRecord& bus() const { return bus_; }
  // The working of the last stepped instruction that changed flags, since
  // the run or the single stepping began.
  const std::optional<FlagWork>& flags() const { return flags_; }

  // The shadow 8085 beside the kit's model: on from the machine as it
  // stands (and again at each run or single stepping's start), off
  // forgets it.
  void SetShadow(Exicuter& x, bool on);
  bool shadowOn() const { return shadow_ != nullptr; }
  // The machine was changed from outside its steps (a step back, a
  // register or a cell edited between steps): the shadow starts again
  // from it as it stands.
  void Resync(Exicuter& x);
  // null, or {"at":ADDR,"what":TEXT}: where the two first parted.
  std::string DivergedJson() const;
  // Changes whenever the bus, the flags' working or the shadow's finding
  // does, so that a screen redraws them only then.
  uint32_t version() const { return version_; }

 private:
  i8085::Registers KitRegisters(const Exicuter& x) const;
  i8085::BusProbe probe_;
  i8085::BusRecord bus_;
  FlagSnapshot before_;
  std::optional<FlagWork> flags_;
  bool watching_ = false;  // Before took this step's snapshot
  bool shadowStale_ = false;  // the other model stepped since the shadow's start
  std::unique_ptr<Shadow> shadow_;
  uint32_t version_ = 0;
};

}  // namespace scope

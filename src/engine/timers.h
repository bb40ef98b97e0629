// Timed sequences and repeating timers, run in the timer phase of a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace engine {

class Timers {
 public:
  using Id = uint64_t;

  // Calls f in the timer phase of the first frame whose time reaches
  // now + seconds.
  Id After(double seconds, std::function<void()> f);
  // Calls f in the timer phase of the next frame.
  Id NextFrame(std::function<void()> f);
  // Calls f at now + first, then every period seconds after that deadline,
  // once for each deadline that a frame's time reaches.
  Id Repeat(double first, double period, std::function<void()> f);
  void Cancel(Id id);
  void CancelAll();

  // The start of a frame at time now: timers made from here on count from
  // it, and a NextFrame made before it fires in this frame.
  void BeginFrame(double now) {
    now_ = now;
    ++frame_;
  }
  double now() const { return now_; }

  // The timer phase of the frame begun last. Nothing to fire or to
  // remove before the earliest deadline (a NaN time is due for nothing,
  // as in RunDue).
  void Tick() {
    if (nextDue_ != -kNever && !(now_ >= nextDue_)) return;
    RunDue();
  }

  std::size_t size() const { return timers_.size(); }

 private:
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  struct Timer {
    Id id;
    double due;
    double period;  // 0: once
    bool nextFrame;
    uint64_t armedInFrame;
    std::function<void()> f;
  };
  void RunDue();
  // Before this time no timer is due, and none was cancelled: the timer
  // phase has nothing to do (most frames of a run).
  void Due(double at) { nextDue_ = at < nextDue_ ? at : nextDue_; }
  std::vector<Timer> timers_;
  double nextDue_ = kNever;
  Id nextId_ = 1;
  double now_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace engine

#include "engine/timers.h"

#include <algorithm>

namespace engine {

Timers::Id Timers::After(double seconds, std::function<void()> f) {
  timers_.push_back({nextId_, now_ + seconds, 0, false, frame_, std::move(f)});
  Due(timers_.back().due);
  return nextId_++;
}

Timers::Id Timers::NextFrame(std::function<void()> f) {
  timers_.push_back({nextId_, 0, 0, true, frame_, std::move(f)});
  nextDue_ = -kNever;
  return nextId_++;
}

Timers::Id Timers::Repeat(double first, double period, std::function<void()> f) {
  timers_.push_back({nextId_, now_ + first, period > 0 ? period : 0, false, frame_, std::move(f)});
  Due(timers_.back().due);
  return nextId_++;
}

// A cancelled timer leaves the list in the next timer phase.
void Timers::Cancel(Id id) {
  for (auto& t : timers_)
    if (t.id == id) t.f = nullptr;
  nextDue_ = -kNever;
}

void Timers::CancelAll() {
  for (auto& t : timers_) t.f = nullptr;
  nextDue_ = -kNever;
}

void Timers::RunDue() {
  const double now = now_;
  // A callback may add timers; those wait for a later frame. Iterate by
  // index over the timers that existed when the phase began.
  const std::size_t count = timers_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!timers_[i].f) continue;
    if (timers_[i].nextFrame) {
      if (timers_[i].armedInFrame >= frame_) continue;
      auto f = std::move(timers_[i].f);
      timers_[i].f = nullptr;
      f();
      continue;
    }
    while (timers_[i].f && now >= timers_[i].due) {
      if (timers_[i].period > 0) {
        timers_[i].due += timers_[i].period;
        auto f = timers_[i].f;  // a copy: the callback may cancel its timer
        f();
      } else {
        auto f = std::move(timers_[i].f);
        timers_[i].f = nullptr;
        f();
      }
    }
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.f; }),
                timers_.end());
  nextDue_ = kNever;
  for (const Timer& t : timers_) {
    if (t.nextFrame) {
      nextDue_ = -kNever;
      break;
    }
    Due(t.due);
  }
}

}  // namespace engine

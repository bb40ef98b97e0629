// How long a frame at the maximum speed runs the processor: what the frame
// leaves over. The page's frames come at the display's pace; a frame whose
// work takes longer than that delays the next one, and the page stutters.
// So the slice grows a little with every frame that comes on time, up to
// 60% of the display's frame period (the rest is the page's drawing), and
// shrinks at once when one comes late: on a fast machine the processor
// gets most of each frame, on a slow or busy one the frames keep coming.
//
// The display's period is the shortest gap seen between two frames (no
// shorter than a 240 Hz display's). A page moved to a slower display keeps
// the faster one's period, and with it short slices: slow, never stuttering.
#pragma once

#include <algorithm>

class MaxSlice {
 public:
  // The slice, in seconds, for a frame at the frame time `now` (seconds).
  double Next(double now) {
    const double gap = now - last_;
    last_ = now;
    // Not the frame after another at the maximum speed (the first, or one
    // after a pause, a hidden page, another speed): nothing learned.
    if (gap <= 0 || gap > kLongestGap) return slice_;
    const double period = std::max(gap, kShortestPeriod);
    period_ = period_ == 0 ? period : std::min(period_, period);
    if (gap < period_ * kLate) {
      slice_ = std::min(slice_ + kGrowth, period_ * kShare);
    } else {
      slice_ = std::max(kShortest, slice_ * kShrink);
    }
    return slice_;
  }

  static constexpr double kFirst = 0.006;
  static constexpr double kShortest = 0.002;
  static constexpr double kShare = 0.6;

 private:
  static constexpr double kLongestGap = 0.25;
  static constexpr double kLate = 1.5;
  static constexpr double kGrowth = 0.0005;
  static constexpr double kShrink = 0.7;
  static constexpr double kShortestPeriod = 1.0 / 240;

  double slice_ = kFirst;
  double last_ = -1;
  double period_ = 0;
};

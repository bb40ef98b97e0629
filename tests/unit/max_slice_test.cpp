// The maximum speed's share of a frame: it grows while the frames come at
// the display's pace, up to 60% of the frame period, shrinks when one comes
// late, and learns nothing from a gap that is no frame after another.
#include <gtest/gtest.h>

#include <vector>

#include "monitor/max_slice.h"

namespace {

// The slices for frames at the given gaps (seconds) after a first frame
// at 1.0 s.
std::vector<double> Slices(const std::vector<double>& gaps) {
  MaxSlice s;
  double t = 1.0;
  std::vector<double> out{s.Next(t)};
  for (double g : gaps) out.push_back(s.Next(t += g));
  return out;
}

TEST(MaxSlice, TakesWhatTheFrameLeavesAndGivesItBackWhenAFrameIsLate) {
  constexpr double k60 = 1.0 / 60, k120 = 1.0 / 120;
  const std::vector<double> steady60(20, k60);
  std::vector<double> s = Slices(steady60);
  EXPECT_DOUBLE_EQ(s.front(), MaxSlice::kFirst);
  for (std::size_t i = 1; i < s.size(); ++i) EXPECT_GE(s[i], s[i - 1]) << "frame " << i;
  EXPECT_NEAR(s.back(), MaxSlice::kShare * k60, 1e-9);

  // One frame late (two periods), then on time again.
  std::vector<double> gaps = steady60;
  gaps.push_back(2 * k60);
  gaps.push_back(k60);
  s = Slices(gaps);
  EXPECT_LT(s[s.size() - 2], s[s.size() - 3]);
  EXPECT_GT(s.back(), s[s.size() - 2]);

  // Late frame after late frame: down to the shortest slice, no further.
  gaps = steady60;
  gaps.insert(gaps.end(), 40, 3 * k60);
  s = Slices(gaps);
  EXPECT_DOUBLE_EQ(s.back(), MaxSlice::kShortest);

  // A faster display: a smaller share, from the first frame on.
  s = Slices(std::vector<double>(5, k120));
  for (std::size_t i = 1; i < s.size(); ++i) EXPECT_LE(s[i], MaxSlice::kShare * k120 + 1e-12) << "frame " << i;

  // A pause (or a hidden page) between two frames, or a clock that did
  // not move: the slice stays as it was.
  for (double gap : {0.5, 0.0}) {
    s = Slices({k60, gap});
    EXPECT_DOUBLE_EQ(s[2], s[1]) << gap;
  }
}

}  // namespace

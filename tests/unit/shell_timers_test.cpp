// The engine's timed sequences and repeating timers, as the loading screen
// and the advert interval use them: which frames' timer phases call them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/timers.h"

namespace {

// Runs frames at the given times and lists the times at which the
// callback ran (one entry per call).
std::vector<double> Fired(const std::function<void(engine::Timers&, std::function<void()>)>& arm,
                          const std::vector<double>& frameTimes, double armAt = 0) {
  engine::Timers timers;
  std::vector<double> fired;
  timers.BeginFrame(armAt);
  arm(timers, [&] { fired.push_back(timers.now()); });
  for (double t : frameTimes) {
    timers.BeginFrame(t);
    timers.Tick();
  }
  return fired;
}

TEST(Timers, CallbacksRunInTheFirstFrameThatReachesTheirTime) {
  const auto after1 = [](engine::Timers& t, std::function<void()> f) { t.After(1, f); };
  const auto interval = [](engine::Timers& t, std::function<void()> f) { t.Repeat(240, 200, f); };
  const auto nextFrame = [](engine::Timers& t, std::function<void()> f) { t.NextFrame(f); };
  const struct {
    const char* what;
    std::function<void(engine::Timers&, std::function<void()>)> arm;
    double armAt;
    std::vector<double> frames;
    std::vector<double> fired;
  } cases[] = {
      {"after, exact", after1, 0, {0.5, 63.0 / 64, 1, 65.0 / 64}, {1}},
      {"after, late frame", after1, 0.25, {1.0, 1.2, 1.3}, {1.3}},
      {"interval", interval, 0, {239.984375, 240, 240.015625, 439.984375, 440, 640}, {240, 440, 640}},
      {"interval, a frame past two deadlines", interval, 0, {100, 500, 600, 640}, {500, 500, 640}},
      {"interval from a later start", interval, 3, {242.9, 243, 443}, {243, 443}},
      {"next frame", nextFrame, 0, {0, 1.0 / 64, 2.0 / 64}, {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fired(c.arm, c.frames, c.armAt), c.fired) << c.what;
}

TEST(Timers, ASequenceChainedFromATimerWaitsForTheNextFrame) {
  engine::Timers timers;
  std::vector<std::string> calls;
  std::function<void()> check;
  int left = 2;
  check = [&] {
    calls.push_back("check " + std::to_string(timers.now()));
    if (--left > 0) timers.NextFrame(check);
  };
  timers.After(1, [&] {
    calls.push_back("wait done");
    check();
  });
  for (double t : {0.5, 1.0, 1.5, 2.0}) {
    timers.BeginFrame(t);
    timers.Tick();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"wait done", "check 1.000000", "check 1.500000"}));
}

// The timer phase passes over frames before the earliest deadline: a timer
// armed later with an earlier deadline, or from a callback, still runs at
// its own time.
TEST(Timers, ATimerArmedBesideALaterOneRunsAtItsOwnTime) {
  engine::Timers timers;
  std::vector<std::string> calls;
  const auto log = [&](const char* what) { calls.push_back(what + std::string(" ") + std::to_string(timers.now())); };
  timers.Repeat(100, 100, [&] { log("interval"); });
  for (double t : {0.5, 1.0, 1.25, 1.5, 2.0, 2.0, 100.0}) {
    timers.BeginFrame(t);
    if (t == 1.0) {
      timers.After(0.5, [&] {
        log("after");
        timers.After(0, [&] { log("chained"); });
      });
    }
    timers.Tick();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"after 1.500000", "chained 2.000000", "interval 100.000000"}));
}

TEST(Timers, CancelledTimersNeverRun) {
  engine::Timers timers;
  int calls = 0;
  const auto a = timers.Repeat(1, 1, [&] { ++calls; });
  timers.After(1, [&] { ++calls; });
  timers.BeginFrame(1);
  timers.Tick();
  ASSERT_EQ(calls, 2);
  timers.Cancel(a);
  timers.After(0.5, [&] { ++calls; });
  timers.CancelAll();
  for (double t : {2.0, 3.0}) {
    timers.BeginFrame(t);
    timers.Tick();
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(timers.size(), 0u);
}

}  // namespace

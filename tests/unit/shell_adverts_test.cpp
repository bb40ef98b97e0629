// The advert cycle: the interstitial offered at every stop of a run, shown
// at most once per interval, and the banner's debug-log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_fixture.h"

namespace {

constexpr double kFrame = 1 / ShellKit::kFramesPerSecond;

// Runs a one-byte program (a halt at 2000h) to its end through the keypad
// and the run loop, which asks the advert object at the stop.
void RunProgram(ShellKit& kit) {
  kit.app->main()->dat->save("2000", "76");
  kit.Press("GO");
  for (const char* k : {"key2", "key0", "key0", "key0"}) kit.Press(k);
  kit.Press("Fill");
  for (int i = 0; i < 10 && kit.app->main()->exicuter->RunExecute; ++i) kit.Frames(1);
  ASSERT_FALSE(kit.app->main()->exicuter->RunExecute) << "the run did not stop";
}

TEST(Interstitial, ShownAtMostOncePerIntervalAndOnlyAtAStop) {
  // Each step runs frames until one at time `until` has run, then stops
  // a run (unless `stop` is false), and checks the adverts shown so far.
  const struct {
    double until;
    bool stop;
    int shown;
  } steps[] = {
      {10, true, 0},               // long before the first interval
      {240 - kFrame, true, 0},     // the last frame before it
      {240, true, 1},              // the timer fired in this frame's timer phase
      {240 + kFrame, true, 1},     // one a period
      {300, true, 1},
      {440 - kFrame, true, 1},
      {440, false, 1},             // due, but no run stops: nothing shown
      {640, false, 1},             // two timer calls without a stop...
      {641, true, 2},              // ...give one advert
      {642, true, 2},
  };
  ShellKit kit;
  kit.BootMain();
  for (const auto& s : steps) {
    kit.RunUntil(s.until);
    if (s.stop) kit.Press("StopExecution");
    EXPECT_EQ(kit.app->interstitialsShown, s.shown) << "at " << s.until;
    EXPECT_TRUE(kit.app->main()->intAds->interstitial->IsLoaded()) << "at " << s.until;
  }
  EXPECT_EQ(kit.ads.interstitialsShown, 2);
}

TEST(Interstitial, TheRunLoopsStopShowsADueAdvert) {
  ShellKit kit;
  kit.BootMain();
  RunProgram(kit);
  EXPECT_EQ(kit.app->interstitialsShown, 0);
  kit.RunUntil(240);
  RunProgram(kit);
  EXPECT_EQ(kit.app->interstitialsShown, 1);
  RunProgram(kit);
  EXPECT_EQ(kit.app->interstitialsShown, 1);
  EXPECT_NE(kit.app->StateJson().find("\"interstitials\":1,"), std::string::npos);
}

TEST(Interstitial, ClosingStartsTheNextLoadAtOnce) {
  ShellKit kit;
  kit.BootMain();
  EXPECT_EQ(kit.ads.interstitialLoads, 1);
  kit.RunUntil(240);
  EXPECT_EQ(kit.ads.interstitialLoads, 1);  // no retry of a load that worked
  kit.Press("StopExecution");
  ASSERT_EQ(kit.app->interstitialsShown, 1);
  EXPECT_EQ(kit.ads.interstitialLoads, 2);
  EXPECT_TRUE(kit.app->main()->intAds->interstitial->IsLoaded());
  EXPECT_FALSE(kit.app->main()->intAds->adintervalExpired);
}

TEST(Interstitial, AFailedLoadIsRetriedAtTheNextIntervalOnly) {
  ShellKit kit;
  kit.ads.failLoads = true;
  kit.BootMain();
  int_Ads& ads = *kit.app->main()->intAds;
  EXPECT_TRUE(ads.adloadfailed);
  EXPECT_EQ(kit.ads.interstitialLoads, 1);

  kit.RunUntil(240);  // the retry fails again
  EXPECT_EQ(kit.ads.interstitialLoads, 2);
  kit.Press("StopExecution");
  EXPECT_EQ(kit.app->interstitialsShown, 0);

  kit.ads.failLoads = false;
  kit.RunUntil(440 - kFrame);  // nothing asks again before the interval
  EXPECT_EQ(kit.ads.interstitialLoads, 2);
  kit.Press("StopExecution");
  EXPECT_EQ(kit.app->interstitialsShown, 0);

  kit.RunUntil(440);
  EXPECT_EQ(kit.ads.interstitialLoads, 3);
  EXPECT_FALSE(ads.adloadfailed);
  kit.Press("StopExecution");
  EXPECT_EQ(kit.app->interstitialsShown, 1);
}

TEST(Interstitial, ALoadStillInFlightIsNotRequestedAgain) {
  ShellKit kit;
  kit.ads.holdLoads = true;
  kit.BootMain();
  int_Ads& ads = *kit.app->main()->intAds;
  kit.RunUntil(240);
  EXPECT_EQ(kit.ads.interstitialLoads, 1);
  kit.Press("StopExecution");  // due, but nothing loaded yet
  EXPECT_EQ(kit.app->interstitialsShown, 0);
  kit.ads.FinishLoads();
  EXPECT_TRUE(ads.interstitial->IsLoaded());
  kit.Press("StopExecution");
  EXPECT_EQ(kit.app->interstitialsShown, 1);
  // The load that the close started is in flight again: the next interval
  // leaves it alone.
  kit.RunUntil(440);
  EXPECT_EQ(kit.ads.interstitialLoads, 2);
}

TEST(Interstitial, TheCountStartsAgainWithTheApp) {
  ShellKit kit;
  kit.BootMain();
  kit.RunUntil(240);
  kit.Press("StopExecution");
  ASSERT_EQ(kit.app->interstitialsShown, 1);
  kit.BootMain();
  EXPECT_EQ(kit.app->interstitialsShown, 0);
  kit.RunUntil(239);
  kit.Press("StopExecution");
  EXPECT_EQ(kit.app->interstitialsShown, 0);
}

TEST(Banner, RequestedOnceAtStartAndItsEventsLogged) {
  const struct {
    bool fail;
    std::vector<std::string> log;
  } cases[] = {
      {false, {"HandleAdLoaded event received"}},
      {true, {"HandleFailedToReceiveAd event received with message: No fill"}},
  };
  for (const auto& c : cases) {
    ShellKit kit;
    kit.ads.failLoads = c.fail;
    kit.BootMain();
    kit.Frames(64);
    EXPECT_EQ(kit.platform.log, c.log) << "fail " << c.fail;
    EXPECT_EQ(kit.ads.bannerLoads, 1) << "fail " << c.fail;
  }
}

TEST(Banner, ANewRequestDestroysTheEarlierBanner) {
  ShellKit kit;
  kit.BootMain();
  AdMob& banner = *kit.app->main()->banner;
  EXPECT_EQ(kit.ads.bannersDestroyed, 0);
  banner.RequestBanner();
  EXPECT_EQ(kit.ads.bannersDestroyed, 1);
  EXPECT_EQ(kit.ads.bannerLoads, 2);
  banner.HandleOnAdOpened();
  banner.HandleOnAdClosed();
  EXPECT_EQ(kit.platform.log,
            (std::vector<std::string>{"HandleAdLoaded event received", "HandleAdLoaded event received",
                                      "HandleAdOpened event received", "HandleAdClosed event received"}));
}

}  // namespace

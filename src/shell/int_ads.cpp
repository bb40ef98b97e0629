#include "shell/int_ads.h"

void int_Ads::Start() {
  InitInterstitial();
  engine_.timers().Repeat(kFirstInterval, kInterval, [this] { IntervalCall(); });
}

void int_Ads::InitInterstitial() {
  interstitial = engine_.ads().CreateInterstitial(unitId_);
  engine::AdEvents events;
  events.closed = [this] { HandleOnAdClosed(); };
  events.failed = [this](const std::string&) { HandleOnAdFailedToLoad(); };
  events.loaded = [this] { HandleOnAdLoaded(); };
  interstitial->SetEvents(std::move(events));
  interstitial->Load();
}

void int_Ads::IntervalCall() {
  const bool failed = adloadfailed;
  adintervalExpired = true;
  if (failed && !interstitial->IsLoaded()) interstitial->Load();
}

void int_Ads::showAd() {
  if (!interstitial || !interstitial->IsLoaded() || !adintervalExpired) return;
  adintervalExpired = false;
  if (shownCount_) ++*shownCount_;
  interstitial->Show();
}

void int_Ads::HandleOnAdClosed() { interstitial->Load(); }

void int_Ads::HandleOnAdFailedToLoad() { adloadfailed = true; }

void int_Ads::HandleOnAdLoaded() { adloadfailed = false; }

#include "shell/admob.h"

void AdMob::Start() {
  engine_.ads().Initialize([] {});
  RequestBanner();
}

void AdMob::RequestBanner() {
  if (bannerView) bannerView->Destroy();
  bannerView = engine_.ads().CreateBanner(unitId_);
  engine::AdEvents events;
  events.loaded = [this] { HandleOnAdLoaded(); };
  events.failed = [this](const std::string& message) { HandleOnAdFailedToLoad(message); };
  events.opened = [this] { HandleOnAdOpened(); };
  events.closed = [this] { HandleOnAdClosed(); };
  bannerView->SetEvents(std::move(events));
  bannerView->Load();
}

void AdMob::HandleOnAdLoaded() { engine_.platform().DebugLog("HandleAdLoaded event received"); }

void AdMob::HandleOnAdFailedToLoad(const std::string& message) {
  engine_.platform().DebugLog("HandleFailedToReceiveAd event received with message: " + message);
}

void AdMob::HandleOnAdOpened() { engine_.platform().DebugLog("HandleAdOpened event received"); }

void AdMob::HandleOnAdClosed() { engine_.platform().DebugLog("HandleAdClosed event received"); }

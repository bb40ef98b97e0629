// The headless advertising service: every request is filled at once (the
// loaded event fires within Load) and a shown interstitial closes at once
// (its closed event fires within Show). Told to fail, every load fails;
// told to hold, interstitial loads stay in flight until FinishLoads.
#pragma once

#include <string>
#include <vector>

#include "engine/ad_service.h"

namespace native {

class HeldInterstitial;

class LocalAdService : public engine::AdService {
 public:
  void Initialize(std::function<void()> done) override {
    if (done) done();
  }
  std::unique_ptr<engine::BannerAd> CreateBanner(const std::string& unitId) override;
  std::unique_ptr<engine::InterstitialAd> CreateInterstitial(const std::string& unitId) override;

  // Ends every interstitial load held in flight, as failLoads says.
  void FinishLoads();

  // While set, every load fails with this message.
  bool failLoads = false;
  bool holdLoads = false;
  std::string failMessage = "No fill";
  int interstitialsShown = 0;
  int bannersLoaded = 0;
  // Load requests of every interstitial and banner, failed ones included.
  int interstitialLoads = 0;
  int bannerLoads = 0;
  int bannersDestroyed = 0;

 private:
  friend class HeldInterstitial;
  std::vector<HeldInterstitial*> held_;
};

}  // namespace native

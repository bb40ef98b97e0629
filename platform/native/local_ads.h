// The headless advertising service: every request is filled at once (the
// loaded event fires within Load) and a shown interstitial closes at once
// (its closed event fires within Show). Told to fail, every load fails.
#pragma once

#include <string>

#include "engine/ad_service.h"

namespace native {

class LocalAdService : public engine::AdService {
 public:
  void Initialize(std::function<void()> done) override {
    if (done) done();
  }
  std::unique_ptr<engine::BannerAd> CreateBanner(const std::string& unitId) override;
  std::unique_ptr<engine::InterstitialAd> CreateInterstitial(const std::string& unitId) override;

  // While set, every load fails with this message.
  bool failLoads = false;
  std::string failMessage = "No fill";
  int interstitialsShown = 0;
  int bannersLoaded = 0;
  // Load requests of every interstitial and banner, failed ones included.
  int interstitialLoads = 0;
  int bannerLoads = 0;
  int bannersDestroyed = 0;
};

}  // namespace native

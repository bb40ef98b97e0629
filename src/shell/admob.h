// The banner along the bottom of the screen, requested once when the scene
// starts. A failed load is only written to the debug log; there is no retry.
#pragma once

#include <memory>
#include <string>

#include "engine/ad_service.h"
#include "engine/engine.h"

class AdMob : public engine::SceneObject {
 public:
  AdMob(engine::Engine& engine, std::string unitId) : engine_(engine), unitId_(std::move(unitId)) {}

  // The banner requested last; none before the first request.
  std::unique_ptr<engine::BannerAd> bannerView;

  // Initialises the service (without waiting for it), then RequestBanner.
  void Start() override;
  // Destroys the earlier banner, if any, and loads a new one.
  void RequestBanner();

  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();

 private:
  engine::Engine& engine_;
  std::string unitId_;
};

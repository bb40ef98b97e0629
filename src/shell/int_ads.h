// The full-screen advert. The run loop calls showAd whenever a run stops;
// this object alone decides whether an advert is due: one is shown only
// when the service has one loaded and the interval timer has fired since
// the last one was shown (first 240 s after the scene starts, then every
// 200 s). So at most one advert a period, and only at the stop of a run.
//
// A failed load is retried at the next interval, not sooner; closing an
// advert starts loading the next one at once.
#pragma once

#include <memory>
#include <string>

#include "engine/ad_service.h"
#include "engine/engine.h"

class int_Ads : public engine::SceneObject {
 public:
  static constexpr double kFirstInterval = 240;
  static constexpr double kInterval = 200;

  // shownCount, when given, counts every advert shown; it outlives the scene.
  int_Ads(engine::Engine& engine, std::string unitId, int* shownCount = nullptr)
      : engine_(engine), unitId_(std::move(unitId)), shownCount_(shownCount) {}

  bool adintervalExpired = false;
  bool adloadfailed = false;
  std::unique_ptr<engine::InterstitialAd> interstitial;

  void Start() override;
  void InitInterstitial();
  void IntervalCall();
  void showAd();

  void HandleOnAdClosed();
  void HandleOnAdFailedToLoad();
  void HandleOnAdLoaded();

 private:
  engine::Engine& engine_;
  std::string unitId_;
  int* shownCount_;
};

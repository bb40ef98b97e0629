#include "native/local_ads.h"

#include <algorithm>

namespace native {

namespace {

class Banner : public engine::BannerAd {
 public:
  explicit Banner(LocalAdService& service) : service_(service) {}
  void SetEvents(engine::AdEvents events) override { events_ = std::move(events); }
  void Load() override {
    ++service_.bannerLoads;
    if (service_.failLoads) {
      if (events_.failed) events_.failed(service_.failMessage);
      return;
    }
    ++service_.bannersLoaded;
    if (events_.loaded) events_.loaded();
  }
  void Destroy() override { ++service_.bannersDestroyed; }

 private:
  LocalAdService& service_;
  engine::AdEvents events_;
};

}  // namespace

// An interstitial of the local service; while the service holds loads, a
// load waits in the service's list until FinishLoads.
class HeldInterstitial : public engine::InterstitialAd {
 public:
  explicit HeldInterstitial(LocalAdService& service) : service_(service) {}
  ~HeldInterstitial() override { Unhold(); }
  void SetEvents(engine::AdEvents events) override { events_ = std::move(events); }
  void Load() override {
    ++service_.interstitialLoads;
    if (service_.holdLoads) {
      Unhold();
      service_.held_.push_back(this);
      return;
    }
    Finish();
  }
  void Finish() {
    if (service_.failLoads) {
      loaded_ = false;
      if (events_.failed) events_.failed(service_.failMessage);
      return;
    }
    loaded_ = true;
    if (events_.loaded) events_.loaded();
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    if (!loaded_) return;
    loaded_ = false;
    ++service_.interstitialsShown;
    if (events_.opened) events_.opened();
    if (events_.closed) events_.closed();
  }

 private:
  void Unhold() {
    auto& h = service_.held_;
    h.erase(std::remove(h.begin(), h.end(), this), h.end());
  }

  LocalAdService& service_;
  engine::AdEvents events_;
  bool loaded_ = false;
};

void LocalAdService::FinishLoads() {
  std::vector<HeldInterstitial*> held;
  held.swap(held_);
  for (HeldInterstitial* ad : held) ad->Finish();
}

std::unique_ptr<engine::BannerAd> LocalAdService::CreateBanner(const std::string&) {
  return std::make_unique<Banner>(*this);
}

std::unique_ptr<engine::InterstitialAd> LocalAdService::CreateInterstitial(const std::string&) {
  return std::make_unique<HeldInterstitial>(*this);
}

}  // namespace native

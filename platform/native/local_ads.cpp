#include "native/local_ads.h"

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

class Interstitial : public engine::InterstitialAd {
 public:
  explicit Interstitial(LocalAdService& service) : service_(service) {}
  void SetEvents(engine::AdEvents events) override { events_ = std::move(events); }
  void Load() override {
    ++service_.interstitialLoads;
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
  LocalAdService& service_;
  engine::AdEvents events_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<engine::BannerAd> LocalAdService::CreateBanner(const std::string&) {
  return std::make_unique<Banner>(*this);
}

std::unique_ptr<engine::InterstitialAd> LocalAdService::CreateInterstitial(const std::string&) {
  return std::make_unique<Interstitial>(*this);
}

}  // namespace native

#include "web/web_ads.h"

#include "web/web_js.h"

namespace web {

namespace {

class HouseBanner : public engine::BannerAd {
 public:
  ~HouseBanner() override { Destroy(); }
  void SetEvents(engine::AdEvents events) override { events_ = std::move(events); }
  void Load() override {
    if (!js_ad_fills("banner")) {
      if (events_.failed) events_.failed("No fill");
      return;
    }
    shown_ = true;
    js_banner_show(1);
    if (events_.loaded) events_.loaded();
  }
  void Destroy() override {
    if (shown_) js_banner_show(0);
    shown_ = false;
  }

 private:
  engine::AdEvents events_;
  bool shown_ = false;
};

class HouseInterstitial;
// The full-screen advert on the screen now, if any.
HouseInterstitial* g_shown = nullptr;

class HouseInterstitial : public engine::InterstitialAd {
 public:
  ~HouseInterstitial() override {
    if (g_shown == this) {
      g_shown = nullptr;
      js_interstitial_show(0);
    }
  }
  void SetEvents(engine::AdEvents events) override { events_ = std::move(events); }
  void Load() override {
    if (!js_ad_fills("interstitial")) {
      loaded_ = false;
      if (events_.failed) events_.failed("No fill");
      return;
    }
    loaded_ = true;
    if (events_.loaded) events_.loaded();
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    if (!loaded_ || g_shown != nullptr) return;
    loaded_ = false;
    g_shown = this;
    js_interstitial_show(1);
    if (events_.opened) events_.opened();
  }
  void Closed() {
    g_shown = nullptr;
    js_interstitial_show(0);
    if (events_.closed) events_.closed();
  }

 private:
  engine::AdEvents events_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<engine::BannerAd> WebAdService::CreateBanner(const std::string&) {
  return std::make_unique<HouseBanner>();
}

std::unique_ptr<engine::InterstitialAd> WebAdService::CreateInterstitial(const std::string&) {
  return std::make_unique<HouseInterstitial>();
}

void WebAdService::InterstitialClosed() {
  if (g_shown) g_shown->Closed();
}

}  // namespace web

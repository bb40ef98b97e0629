// House adverts: the page's own banner and full-screen advert about the
// kit's features. Nothing is fetched from elsewhere; a load succeeds at once
// unless the page says it must fail (for tests). The full-screen advert is
// closed by the user, which the page reports through
// kit85_interstitial_closed.
#pragma once

#include "engine/ad_service.h"

namespace web {

class WebAdService : public engine::AdService {
 public:
  void Initialize(std::function<void()> done) override {
    if (done) done();
  }
  std::unique_ptr<engine::BannerAd> CreateBanner(const std::string& unitId) override;
  std::unique_ptr<engine::InterstitialAd> CreateInterstitial(const std::string& unitId) override;

  // The user closed the full-screen advert that is shown.
  static void InterstitialClosed();
};

}  // namespace web

// The advertising service: a bottom banner and a full-screen interstitial,
// with loaded / failed / opened / closed events. No advert network is
// reachable from the kit; the platforms provide a local service that shows
// the app's own house adverts and can be told to fail, for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

struct AdEvents {
  std::function<void()> loaded;
  std::function<void(const std::string& message)> failed;
  std::function<void()> opened;
  std::function<void()> closed;
};

class BannerAd {
 public:
  virtual ~BannerAd() = default;
  virtual void SetEvents(AdEvents events) = 0;
  // Loads the banner with an empty request; it shows once loaded.
  virtual void Load() = 0;
  virtual void Destroy() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void SetEvents(AdEvents events) = 0;
  virtual void Load() = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void Initialize(std::function<void()> done) = 0;
  // A banner of full screen width, anchored at the bottom.
  virtual std::unique_ptr<BannerAd> CreateBanner(const std::string& unitId) = 0;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
};

}  // namespace engine

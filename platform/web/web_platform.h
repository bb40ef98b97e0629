// The device services of the page: the volume is the page's audio gain, a
// link opens in a new tab, quitting shows that the app has ended, and the
// data folder is a virtual one in which no file exists.
#pragma once

#include <string>

#include "engine/platform.h"

namespace web {

class WebPlatform : public engine::Platform {
 public:
  static constexpr const char* kDataFolder = "/kit85";

  void SetVolume(float volume) override;
  float Volume() const override { return volume_; }
  void OpenLink(std::string_view url) override;
  void Quit() override;
  void DebugLog(std::string_view line) override;
  float PrepareScene(const std::string& scene) override;
  std::string DataFolder() const override { return kDataFolder; }
  bool FileExists(const std::string&) const override { return false; }

 private:
  float volume_ = 1;
};

}  // namespace web

// The device services of the headless kit: nothing is shown or played; the
// volume, the links opened, the quit request and the debug log are kept so
// that tests and scripts can see them.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"

namespace native {

class HeadlessPlatform : public engine::Platform {
 public:
  explicit HeadlessPlatform(std::string dataFolder = {}) : dataFolder_(std::move(dataFolder)) {}

  void SetVolume(float volume) override { volume_ = volume; }
  float Volume() const override { return volume_; }
  void OpenLink(std::string_view url) override { links.emplace_back(url); }
  void Quit() override { quitRequested = true; }
  void DebugLog(std::string_view line) override { log.emplace_back(line); }
  std::string DataFolder() const override { return dataFolder_; }
  bool FileExists(const std::string& path) const override;

  std::vector<std::string> links;
  std::vector<std::string> log;
  bool quitRequested = false;

 private:
  std::string dataFolder_;
  float volume_ = 1;
};

}  // namespace native

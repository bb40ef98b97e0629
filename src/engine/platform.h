// What the kit needs from the device besides the UI and the store.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Platform {
 public:
  virtual ~Platform() = default;

  // The app's global audio volume, 0 to 1.
  virtual void SetVolume(float volume) = 0;
  virtual float Volume() const = 0;
  // Opens a link in the device's browser (a new tab on the web).
  virtual void OpenLink(std::string_view url) = 0;
  // Ends the app.
  virtual void Quit() = 0;
  // A line for the developer's log; the user does not see it.
  virtual void DebugLog(std::string_view line) = 0;
  // Work a platform can do ahead for a scene that is about to be loaded
  // (fetching and preparing what it needs), begun by the first call and
  // carried on by itself. Returns its progress from 0 to 1, or a negative
  // number when the platform prepares nothing ahead. A later load of the
  // same scene takes the prepared work over.
  virtual float PrepareScene(const std::string& /*scene*/) { return -1; }
  // The app's private data folder, and a test for a file in it.
  virtual std::string DataFolder() const = 0;
  virtual bool FileExists(const std::string& path) const = 0;
};

}  // namespace engine

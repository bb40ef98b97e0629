// The sound switch. The choice lives in the store entry "audio" (1: on,
// any other value: off, missing: on) and is applied to the app's global
// volume, 1 or 0, whenever the switch's scene starts. Every decision is
// taken on the stored value, never on the current volume or picture.
#pragma once

#include <string>

#include "engine/engine.h"

class Audiosettings : public engine::SceneObject {
 public:
  Audiosettings(engine::PrefStore& store, engine::Platform& platform) : store_(store), platform_(platform) {}

  // Set by the scene: the switch's image and its two pictures.
  engine::Image* spriternd = nullptr;
  std::string sndon = "sndon";
  std::string sndoff = "sndoff";

  void Start() override;
  void change();

 private:
  enum class Stored { Missing, On, Other };
  Stored Read() const;
  void Apply(bool on);

  engine::PrefStore& store_;
  engine::Platform& platform_;
};

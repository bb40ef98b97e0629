// The full-screen advert, offered when a run stops.
#pragma once

#include "engine/engine.h"

class int_Ads : public engine::SceneObject {
 public:
  void showAd() {}
};

// A background scene load that takes a few frames: after the k-th frame's
// Advance its progress is the k-th value given, and one frame after the
// last value it is done. With no values it is done after the first frame.
// The headless kit and its tests use it to see a loading screen move.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace engine {

class SteppedSceneLoad : public SceneLoad {
 public:
  explicit SteppedSceneLoad(std::vector<float> steps) : steps_(std::move(steps)) {}

  float progress() const override {
    if (advanced_ == 0) return 0.0f;
    if (advanced_ > steps_.size()) return 1.0f;
    return steps_[advanced_ - 1];
  }
  bool done() const override { return advanced_ > steps_.size(); }
  void Advance() override {
    if (!done()) ++advanced_;
  }

 private:
  std::vector<float> steps_;
  std::size_t advanced_ = 0;
};

}  // namespace engine

// The loading screen: one second of waiting, then the main scene loads in
// the background while the slider follows the reported progress. The
// progress is divided by 0.9, so the slider is full from a reported 0.9 on;
// once the load is done the slider is left as it was and the main scene
// replaces this one.
#pragma once

#include "engine/engine.h"

class loadingscrn : public engine::SceneObject {
 public:
  static constexpr const char* kTargetScene = "darkmode";

  explicit loadingscrn(engine::Engine& engine) : engine_(engine) {}

  // Set by the scene.
  engine::Slider* loadi = nullptr;

  void Start() override;
  // Timed sequence: waits one second, then begins LoadYourAsyncScene.
  void wait();
  // Timed sequence: starts the load, then checks it in this frame and in
  // every following one until it is done.
  void LoadYourAsyncScene();

 private:
  void CheckLoad();

  engine::Engine& engine_;
  const engine::SceneLoad* load_ = nullptr;
};

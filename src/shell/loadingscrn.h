// The loading screen: one second of waiting, then the main scene loads in
// the background while the slider follows the reported progress. A
// platform that prepares the scene ahead (the page fetches its pictures and
// builds its tables) does so during the wait, and the slider follows that
// work from the first frame on. The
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
  void ShowPrepared();

  engine::Engine& engine_;
  const engine::SceneLoad* load_ = nullptr;
  bool waiting_ = false;
};

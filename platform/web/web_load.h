// The background load of a scene in the page: the page fetches what the
// scene needs and reports its progress. Once everything is in, the progress
// reads 1 for one frame before the load is done, so that a loading screen
// shows itself full.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"

namespace web {

class WebSceneLoad : public engine::SceneLoad {
 public:
  ~WebSceneLoad() override;

  // Asks the page to load what the scene needs; a page with nothing to
  // load finishes at once.
  static std::unique_ptr<engine::SceneLoad> Begin(const std::string& scene);
  // The page's report on the load in flight, if any: progress 0 to 1, and
  // whether everything is in.
  static void Report(float progress, bool finished);

  float progress() const override { return progress_; }
  bool done() const override { return framesSinceFinished_ >= 2; }
  void Advance() override {
    if (finished_ && framesSinceFinished_ < 2) ++framesSinceFinished_;
  }

 private:
  void Finish() {
    progress_ = 1;
    finished_ = true;
  }

  float progress_ = 0;
  bool finished_ = false;
  int framesSinceFinished_ = 0;
};

}  // namespace web

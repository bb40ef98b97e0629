#include "web/web_load.h"

#include <algorithm>

#include "web/web_js.h"

namespace web {

namespace {
WebSceneLoad* g_inFlight = nullptr;
}  // namespace

WebSceneLoad::~WebSceneLoad() {
  if (g_inFlight == this) g_inFlight = nullptr;
}

std::unique_ptr<engine::SceneLoad> WebSceneLoad::Begin(const std::string& scene) {
  auto load = std::make_unique<WebSceneLoad>();
  g_inFlight = load.get();
  if (!js_begin_load(scene.c_str())) load->Finish();
  return load;
}

void WebSceneLoad::Report(float progress, bool finished) {
  WebSceneLoad* load = g_inFlight;
  if (load == nullptr || load->finished_) return;
  if (finished) {
    load->Finish();
    return;
  }
  // Progress only moves forward, and reaches 1 only when everything is in.
  load->progress_ = std::max(load->progress_, std::clamp(progress, 0.0f, 0.99f));
}

}  // namespace web

#include "engine/engine.h"

#include <cassert>

namespace engine {

namespace {

class DoneLoad : public SceneLoad {
 public:
  float progress() const override { return 1.0f; }
  bool done() const override { return true; }
};

}  // namespace

Engine::~Engine() {
  // Objects may hold references into the UI model; drop them first.
  scene_.reset();
}

const std::string& Engine::sceneName() const {
  static const std::string none;
  return scene_ ? scene_->name() : none;
}

void Engine::SwitchScene(const std::string& name) {
  assert(builders_.count(name) && "switch to a registered scene");
  pendingSwitch_ = name;
  if (depth_ == 0) ApplyPendingSwitch();
}

const SceneLoad& Engine::LoadSceneAsync(const std::string& name) {
  assert(builders_.count(name) && "load a registered scene");
  pendingLoad_ = loadFactory_ ? loadFactory_(name) : nullptr;
  if (!pendingLoad_) pendingLoad_ = std::make_unique<DoneLoad>();
  pendingLoadName_ = name;
  return *pendingLoad_;
}

void Engine::ApplyPendingSwitches() {
  while (!pendingSwitch_.empty()) {
    std::string name;
    name.swap(pendingSwitch_);
    Activate(name);
  }
}

void Engine::Activate(const std::string& name) {
  lastFrameWhole_ = false;
  ++depth_;
  timers_.CancelAll();
  scene_.reset();
  ui_.ClearElements();
  pendingLoad_.reset();
  pendingLoadName_.clear();
  scene_ = std::make_unique<Scene>(name);
  builders_[name](*this, *scene_);
  for (auto& obj : scene_->objects()) obj->Create();
  for (auto& obj : scene_->objects()) obj->Start();
  --depth_;
}

void Engine::RunFrame(double t, bool seen, bool follows) {
  time_ = t;
  ++frames_;
  // Only a frame that comes straight after a whole frame of this engine,
  // with no key, text or scene change between, follows it.
  follows_ = follows && lastFrameWhole_;
  lastFrameWhole_ = false;
  timers_.BeginFrame(t);
  ++depth_;
  if (scene_) {
    for (SceneObject* obj : scene_->updating()) obj->Update();
    if (seen) {
      for (SceneObject* obj : scene_->drawing()) obj->Draw();
    }
  }
  if (pendingLoad_) pendingLoad_->Advance();
  timers_.Tick();
  --depth_;
  if (pendingLoad_ && pendingLoad_->done() && pendingSwitch_.empty()) {
    pendingSwitch_ = pendingLoadName_;
  }
  const bool switching = !pendingSwitch_.empty();
  ApplyPendingSwitch();
  store_.EndFrame();
  lastFrameWhole_ = !switching;
}

bool Engine::Press(const std::string& id) {
  lastFrameWhole_ = false;
  ++depth_;
  bool found = ui_.Press(id);
  --depth_;
  ApplyPendingSwitch();
  return found;
}

bool Engine::Type(const std::string& id, std::string_view text) {
  Element* e = ui_.Find(id);
  if (e == nullptr || e->kind() != Element::Kind::Input) return false;
  lastFrameWhole_ = false;
  ++depth_;
  static_cast<InputField*>(e)->Type(text);
  --depth_;
  ApplyPendingSwitch();
  return true;
}

void Engine::Close() { store_.EndFrame(); }

}  // namespace engine

// The engine layer: scenes of objects, the frame loop and its clock, and
// the services that the kit's objects reach through it.
//
// A scene is built by a function registered under its name. The engine
// creates every object of the scene (their creation steps in order), then
// starts every one, then calls the updates each frame in the same order,
// and after them the draws: what an object shows in the UI model. A frame
// that nothing looks at afterwards (a headless run of many frames, all but
// its last) leaves the draws out; the next frame that is looked at draws
// the UI model as it then stands.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/platform.h"
#include "engine/pref_store.h"
#include "engine/timers.h"
#include "engine/ui.h"

namespace engine {

class AdService;
class Engine;

class SceneObject {
 public:
  virtual ~SceneObject() = default;
  virtual void Create() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void Draw() {}
};

// A background scene load: the platform reports its progress (0 to 1) and
// whether it is done.
class SceneLoad {
 public:
  virtual ~SceneLoad() = default;
  virtual float progress() const = 0;
  virtual bool done() const = 0;
  // Called once a frame, before the timer phase, while the load is pending.
  virtual void Advance() {}
};

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    auto obj = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *obj;
    objects_.push_back(std::move(obj));
    // Most objects of a scene have nothing to do in a frame: the frame
    // calls only the ones whose class has an update or a draw of its own.
    if constexpr (!std::is_same_v<decltype(&T::Update), void (SceneObject::*)()>) updating_.push_back(&ref);
    if constexpr (!std::is_same_v<decltype(&T::Draw), void (SceneObject::*)()>) drawing_.push_back(&ref);
    return ref;
  }
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
  // The objects whose update or draw does something, in the order they
  // were added.
  const std::vector<SceneObject*>& updating() const { return updating_; }
  const std::vector<SceneObject*>& drawing() const { return drawing_; }

 private:
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> updating_;
  std::vector<SceneObject*> drawing_;
};

class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&, Scene&)>;
  // Makes the platform's background load of a scene; without one, a load
  // is done at once.
  using LoadFactory = std::function<std::unique_ptr<SceneLoad>(const std::string&)>;

  Engine(Platform& platform, PrefStore& store, AdService& ads)
      : platform_(platform), store_(store), ads_(ads) {}
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform() { return platform_; }
  PrefStore& store() { return store_; }
  AdService& ads() { return ads_; }
  engine::Ui& ui() { return ui_; }
  engine::Timers& timers() { return timers_; }

  // Seconds since start, constant within a frame.
  double time() const { return time_; }
  uint64_t frameCount() const { return frames_; }

  void RegisterScene(const std::string& name, SceneBuilder build) { builders_[name] = std::move(build); }
  void SetLoadFactory(LoadFactory f) { loadFactory_ = std::move(f); }

  // Replaces the current scene by the named one. Called from inside a
  // scene's step, it takes effect once that step has returned.
  void SwitchScene(const std::string& name);
  // Begins loading the named scene in the background; the loaded scene
  // replaces the current one the moment the load is done.
  const SceneLoad& LoadSceneAsync(const std::string& name);

  const Scene* scene() const { return scene_.get(); }
  const std::string& sceneName() const;

  // One frame at time t: the updates in order, the draws unless nothing
  // looks at the UI model before the next frame (seen false), then the
  // timer phase, then the store's end of frame. follows: the caller
  // promises that nothing has run since the frame before returned (the
  // frames of one long run of frames), so that what the frame's objects
  // keep from that frame's end still holds (FollowsFrame).
  void RunFrame(double t, bool seen = true, bool follows = false);
  // Whether the frame now running directly follows the one before.
  bool FollowsFrame() const { return follows_; }

  // A press of a button and the user's typing into a field, as a renderer
  // or a script reports them; a scene switch they ask for takes effect
  // once the handler has returned. False when there is no such element.
  bool Press(const std::string& id);
  bool Type(const std::string& id, std::string_view text);

  // Before the app closes: the store makes every write durable.
  void Close();

 private:
  void ApplyPendingSwitch() {
    if (!pendingSwitch_.empty()) ApplyPendingSwitches();
  }
  void ApplyPendingSwitches();
  void Activate(const std::string& name);

  Platform& platform_;
  PrefStore& store_;
  AdService& ads_;
  engine::Ui ui_;
  engine::Timers timers_;
  double time_ = 0;
  uint64_t frames_ = 0;
  bool follows_ = false;
  bool lastFrameWhole_ = false;  // the last frame ran to its end, nothing since
  int depth_ = 0;
  std::map<std::string, SceneBuilder> builders_;
  LoadFactory loadFactory_;
  std::unique_ptr<Scene> scene_;
  std::string pendingSwitch_;
  std::string pendingLoadName_;
  std::unique_ptr<SceneLoad> pendingLoad_;
};

}  // namespace engine

#include "shell/loadingscrn.h"

#include <algorithm>

void loadingscrn::Start() { wait(); }

void loadingscrn::wait() {
  waiting_ = true;
  ShowPrepared();
  engine_.timers().After(1.0, [this] { LoadYourAsyncScene(); });
}

// Once a frame while waiting: the platform's work ahead, if it does any.
void loadingscrn::ShowPrepared() {
  if (!waiting_) return;
  const float p = engine_.platform().PrepareScene(kTargetScene);
  if (p < 0) return;  // nothing prepared ahead: the slider waits for the load
  if (loadi) loadi->SetValue(std::clamp(p / 0.9f, 0.0f, 1.0f));
  engine_.timers().NextFrame([this] { ShowPrepared(); });
}

void loadingscrn::LoadYourAsyncScene() {
  waiting_ = false;
  load_ = &engine_.LoadSceneAsync(kTargetScene);
  CheckLoad();
}

void loadingscrn::CheckLoad() {
  if (load_->done()) return;
  if (loadi) loadi->SetValue(std::clamp(load_->progress() / 0.9f, 0.0f, 1.0f));
  engine_.timers().NextFrame([this] { CheckLoad(); });
}

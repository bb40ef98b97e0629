#include "shell/loadingscrn.h"

#include <algorithm>

void loadingscrn::Start() { wait(); }

void loadingscrn::wait() {
  engine_.timers().After(1.0, [this] { LoadYourAsyncScene(); });
}

void loadingscrn::LoadYourAsyncScene() {
  load_ = &engine_.LoadSceneAsync(kTargetScene);
  CheckLoad();
}

void loadingscrn::CheckLoad() {
  if (load_->done()) return;
  if (loadi) loadi->SetValue(std::clamp(load_->progress() / 0.9f, 0.0f, 1.0f));
  engine_.timers().NextFrame([this] { CheckLoad(); });
}

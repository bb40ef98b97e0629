// The terms screen, the app's first scene. It asks once for acceptance of
// the terms and remembers it as the store entry "agree01"; a later start
// passes through at once. Only the key's existence counts, not its value.
#pragma once

#include <string>

#include "engine/engine.h"

class agreement : public engine::SceneObject {
 public:
  static constexpr const char* kNextScene = "loadi";

  agreement(engine::Engine& engine, std::string termsLink, std::string privacyLink)
      : engine_(engine), termsLink_(std::move(termsLink)), privacyLink_(std::move(privacyLink)) {}

  void Start() override;

  void viewTermsAndConditions();
  void viewPrivacyPolicy();
  // Writes "agree01" = 1, then moves on to the loading screen.
  void accept();
  // Ends the app and writes nothing, so the next start asks again.
  void quit();

 private:
  engine::Engine& engine_;
  std::string termsLink_;
  std::string privacyLink_;
};

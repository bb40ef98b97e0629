#include "shell/agreement.h"

void agreement::Start() {
  if (engine_.store().HasKey("agree01")) engine_.SwitchScene(kNextScene);
}

void agreement::viewTermsAndConditions() { engine_.platform().OpenLink(termsLink_); }

void agreement::viewPrivacyPolicy() { engine_.platform().OpenLink(privacyLink_); }

void agreement::accept() {
  engine_.store().SetInt("agree01", 1);
  engine_.SwitchScene(kNextScene);
}

void agreement::quit() { engine_.platform().Quit(); }

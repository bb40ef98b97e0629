#include "shell/starter.h"

void Starter::Start() {
  if (!engine_.store().HasKey("chkv03")) engine_.store().SetInt("chkv03", 1);
}

void Starter::opensettings() {
  if (settings) settings->SetActive(true);
}

void Starter::closesettings() {
  if (settings) settings->SetActive(false);
}

void Starter::resetmenm() {
  dat_.DeleteAllMemory();
  if (settings) settings->SetActive(false);
}

void Starter::chkdir() {
  const std::string marker = engine_.platform().DataFolder() + "/2FEF.dat";
  if (engine_.platform().FileExists(marker)) return;
  if (getingrdy) getingrdy->SetActive(true);
  dat_.allocatemem("2000", 4095);
  if (getingrdy) getingrdy->SetActive(false);
}

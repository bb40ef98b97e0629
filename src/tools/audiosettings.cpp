#include "tools/audiosettings.h"

namespace {
constexpr const char* kKey = "audio";
}  // namespace

Audiosettings::Stored Audiosettings::Read() const {
  const engine::PrefEntry* e = store_.Find(kKey);
  if (e == nullptr) return Stored::Missing;
  return e->isInt && e->intValue == 1 ? Stored::On : Stored::Other;
}

void Audiosettings::Apply(bool on) {
  platform_.SetVolume(on ? 1.0f : 0.0f);
  if (spriternd) spriternd->SetPicture(on ? sndon : sndoff);
}

void Audiosettings::Start() {
  const Stored s = Read();
  if (s == Stored::Missing) store_.SetInt(kKey, 1);
  Apply(s != Stored::Other);
}

void Audiosettings::change() {
  // Missing counts as on here too, so the press turns the sound off.
  const bool turnOn = Read() == Stored::Other;
  store_.SetInt(kKey, turnOn ? 1 : 0);
  Apply(turnOn);
}

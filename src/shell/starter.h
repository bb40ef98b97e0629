// The main scene's start-up and settings object.
#pragma once

#include "engine/engine.h"
#include "memory/dat.h"

class Starter : public engine::SceneObject {
 public:
  Starter(engine::Engine& engine, Dat& dat) : engine_(engine), dat_(dat) {}

  // Set by the scene.
  engine::Element* getingrdy = nullptr;
  engine::Element* settings = nullptr;

  void Start() override;
  // The settings panel's own controls.
  void opensettings();
  void closesettings();
  // The memory reset of the settings panel: empties the whole store, then
  // closes the panel.
  void resetmenm();
  // Fills 2000h to 2FFFh with "FF" unless the marker file exists. The kit
  // never calls it, and never writes the marker.
  void chkdir();

 private:
  engine::Engine& engine_;
  Dat& dat_;
};

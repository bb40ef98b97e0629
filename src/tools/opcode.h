// The opcode reference: five pages, exactly one shown at a time. The pages'
// tables are static content of the view.
#pragma once

#include "engine/engine.h"

class OPcode : public engine::SceneObject {
 public:
  // Set by the scene.
  engine::Element* cod1 = nullptr;
  engine::Element* code2 = nullptr;
  engine::Element* cod3 = nullptr;
  engine::Element* code4 = nullptr;
  engine::Element* csm = nullptr;

  void load1() { Show(cod1); }
  void load2() { Show(code2); }
  void load3() { Show(cod3); }
  void load4() { Show(code4); }
  void loadcsm() { Show(csm); }

 private:
  void Show(const engine::Element* page);
};

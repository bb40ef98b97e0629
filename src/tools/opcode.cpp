#include "tools/opcode.h"

void OPcode::Show(const engine::Element* page) {
  for (engine::Element* p : {cod1, code2, cod3, code4, csm}) {
    if (p) p->SetActive(p == page);
  }
}

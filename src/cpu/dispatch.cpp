#include "cpu/exicuter.h"

void Exicuter::exe(std::string_view opcd) {
  (void)opcd;
  Undefined();
}

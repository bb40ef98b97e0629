#include "serve.h"

#include <iostream>

namespace cli {

int Serve(int, char**) {
  std::cerr << "kit85: serve is not built yet\n";
  return 1;
}

}  // namespace cli

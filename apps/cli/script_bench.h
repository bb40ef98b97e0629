// The bench's commands of `kit85 script`: device, wire, set, unwire,
// remove, and bench (print it) or bench PATH (load a bench file).
#pragma once

#include <string>
#include <vector>

class KitApp;

namespace cli {

struct BenchCommandResult {
  bool handled = false;  // words[0] is one of the bench's commands
  std::string error;     // the line was refused: nothing was done
  std::string print;     // a line for standard output
};

BenchCommandResult BenchCommand(KitApp& app, const std::vector<std::string>& words);

}  // namespace cli

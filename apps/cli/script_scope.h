// The scope's commands of `kit85 script`: bus, shadow on, shadow off.
#pragma once

#include <string>
#include <vector>

class KitApp;

namespace cli {

struct ScopeCommandResult {
  bool handled = false;            // words[0] is one of the scope's commands
  std::string error;               // the line cannot be read: nothing was done
  std::vector<std::string> lines;  // what it prints, a line each
};

ScopeCommandResult ScopeCommand(KitApp& app, const std::vector<std::string>& words);

}  // namespace cli

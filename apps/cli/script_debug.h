// The debugger's commands of `kit85 script`: break, unbreak, back, over.
#pragma once

#include <string>
#include <vector>

class KitApp;

namespace cli {

struct DebugCommandResult {
  bool handled = false;  // words[0] is one of the debugger's commands
  std::string error;     // the line cannot be read: nothing was done
  std::string note;      // done, or refused by the kit, as this says
};

// Carries out the command in words (words[0] the command) on the app.
DebugCommandResult DebugCommand(KitApp& app, const std::vector<std::string>& words);

}  // namespace cli

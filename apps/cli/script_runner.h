// `kit85 script`: the kit without a screen, driven by a text script.
#pragma once

#include <iosfwd>
#include <string>

#include "engine/pref_store.h"

namespace cli {

// Runs the script read from in against store; inspection lines go to out,
// errors to err. Returns the exit code: 0 at the end of the script, 2 for a
// line that cannot be read.
int RunScript(std::istream& in, std::ostream& out, std::ostream& err, engine::PrefStore& store);

}  // namespace cli

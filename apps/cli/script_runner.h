// `kit85 script`: the kit without a screen, driven by a text script.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/pref_store.h"

namespace cli {

// A script line may be this long; a longer one is a bad line, found without
// reading the rest of it.
constexpr std::size_t kMaxScriptLine = std::size_t{1} << 20;

// Runs the script read from in against store; inspection lines go to out,
// errors to err. Returns the exit code: 0 at the end of the script, 2 for a
// line that cannot be read, 1 when the store could not take a command's
// writes. storeFiles are the store's own files and script the file the
// script is read from, which hexsave never writes.
int RunScript(std::istream& in, std::ostream& out, std::ostream& err, engine::PrefStore& store,
              const std::vector<std::string>& storeFiles = {}, const std::string& script = "");

}  // namespace cli

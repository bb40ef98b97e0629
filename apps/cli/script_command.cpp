// `kit85 script [--store PATH] [FILE]`: the kit without a screen, driven by
// the script in FILE or on standard input.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "command_line.h"
#include "native/sqlite_store.h"
#include "script_runner.h"

namespace cli {
namespace {

struct ScriptOptions {
  std::string storePath;
  std::string file;
  bool haveFile = false;
};

int Script(const ScriptOptions& options) {
  std::unique_ptr<engine::PrefStore> store;
  try {
    if (options.storePath.empty()) {
      store = std::make_unique<engine::MemoryPrefStore>();
    } else {
      store = std::make_unique<native::SqliteStore>(options.storePath);
    }
  } catch (const native::StoreError& e) {
    std::cerr << "kit85: " << e.what() << '\n';
    return 1;
  }

  try {
    if (options.haveFile) {
      std::ifstream in(options.file, std::ios::binary);
      if (!in) {
        std::cerr << "kit85: cannot read " << options.file << ": " << std::strerror(errno) << '\n';
        return 1;
      }
      return RunScript(in, std::cout, std::cerr, *store);
    }
    if (::isatty(0)) std::cerr << "kit85 script: one command a line (state, key 2, GO, frame 10, ...); Ctrl-D ends.\n";
    return RunScript(std::cin, std::cout, std::cerr, *store);
  } catch (const native::StoreError& e) {
    std::cerr << "kit85: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

void RegisterScript(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ScriptOptions>();
  CLI::App* cmd = app.add_subcommand("script", "Run the kit headless, one command a line (see tests/script/)");
  cmd->add_option("--store", options->storePath,
                  "Keep the kit's memory in this SQLite file (none: memory starts empty)")
      ->type_name("PATH")
      ->check([](const std::string& path) { return path.empty() ? std::string("needs a path") : std::string(); });
  CLI::Option* file = cmd->add_option("FILE", options->file, "The script to run (none: standard input)")->type_name("");
  cmd->callback([options, file, &exitCode] {
    options->haveFile = file->count() > 0;
    exitCode = Script(*options);
  });
}

}  // namespace cli

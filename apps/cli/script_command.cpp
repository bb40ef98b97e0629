// `kit85 script [--store PATH] [FILE]`: the kit without a screen, driven by
// the script in FILE or on standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "command_line.h"
#include "file_io.h"
#include "native/sqlite_store.h"
#include "script_input.h"
#include "script_runner.h"

namespace cli {
namespace {

struct ScriptOptions {
  std::string storePath;
  std::string file;
  bool haveFile = false;
};

// The script file, opened before the store so that a script that cannot
// be read leaves no new store behind; -1 after printing why not. A regular
// file only: a script that comes from a program comes on standard input.
int OpenScript(const std::string& file) {
  FileProblem problem;
  const int fd = OpenRegularFile(file, problem);
  if (fd >= 0) return fd;
  if (problem.kind == FileProblem::Kind::kSystem) {
    std::cerr << "kit85: cannot read " << Shown(file) << ": " << problem.text << '\n';
  } else if (problem.text == "is a folder") {
    std::cerr << "kit85: " << Shown(file) << " is a folder, not a script\n";
  } else {
    std::cerr << "kit85: " << Shown(file) << " " << problem.text << " (a script from a program comes on standard input)\n";
  }
  return -1;
}

int Script(const ScriptOptions& options) {
  int fd = 0;
  if (options.haveFile && (fd = OpenScript(options.file)) < 0) return 1;
  struct CloseAtEnd {
    int fd;
    ~CloseAtEnd() {
      if (fd > 0) ::close(fd);
    }
  } closeAtEnd{fd};

  std::unique_ptr<engine::PrefStore> store;
  std::vector<std::string> storeFiles;
  try {
    if (options.storePath.empty()) {
      store = std::make_unique<engine::MemoryPrefStore>();
    } else {
      auto sqlite = std::make_unique<native::SqliteStore>(options.storePath);
      storeFiles = sqlite->Files();
      store = std::move(sqlite);
    }
  } catch (const native::StoreError& e) {
    std::cerr << "kit85: " << e.what() << '\n';
    return 1;
  }

  if (!options.haveFile && ::isatty(0)) {
    std::cerr << "kit85 script: one command a line (state, key 2, GO, frame 10, ...); Ctrl-D ends.\n";
  }
  try {
    // The store's writes are committed before the script waits for its
    // next line.
    engine::PrefStore& kit = *store;
    ScriptInput input(fd, [&kit] { kit.EndFrame(); });
    std::istream in(&input);
    const int code = RunScript(in, std::cout, std::cerr, kit, storeFiles, options.haveFile ? options.file : "");
    if (code == 0 && input.error() != 0) {
      std::cerr << "kit85: cannot read " << (options.haveFile ? options.file : std::string("standard input")) << ": "
                << std::strerror(input.error()) << '\n';
      return 1;
    }
    return code;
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

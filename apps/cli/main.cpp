// The kit85 command: `kit85 script` runs the kit headless; `kit85 serve`
// serves the page.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "native/sqlite_store.h"
#include "script_runner.h"
#include "serve.h"

namespace {

const char* const kUsage =
    "usage: kit85 script [--store PATH] [FILE]\n"
    "       kit85 serve [--port N] [--host H] [--root DIR]\n";

int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "kit85: " << problem << '\n';
  std::cerr << kUsage;
  return 2;
}

int Script(int argc, char** argv) {
  std::string storePath;
  std::string file;
  bool haveFile = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--store") {
      if (i + 1 >= argc) return Usage("--store needs a path");
      storePath = argv[++i];
      if (storePath.empty()) return Usage("--store needs a path");
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (haveFile) {
      return Usage("more than one script file");
    } else {
      file = a;
      haveFile = true;
    }
  }

  std::unique_ptr<engine::PrefStore> store;
  try {
    if (storePath.empty()) {
      store = std::make_unique<engine::MemoryPrefStore>();
    } else {
      store = std::make_unique<native::SqliteStore>(storePath);
    }
  } catch (const native::StoreError& e) {
    std::cerr << "kit85: " << e.what() << '\n';
    return 1;
  }

  try {
    if (haveFile) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::cerr << "kit85: cannot read " << file << ": " << std::strerror(errno) << '\n';
        return 1;
      }
      return cli::RunScript(in, std::cout, std::cerr, *store);
    }
    if (::isatty(0)) std::cerr << "kit85 script: one command a line (state, key 2, GO, frame 10, ...); Ctrl-D ends.\n";
    return cli::RunScript(std::cin, std::cout, std::cerr, *store);
  } catch (const native::StoreError& e) {
    std::cerr << "kit85: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("");
  const std::string sub = argv[1];
  if (sub == "script") return Script(argc, argv);
  if (sub == "serve") return cli::Serve(argc, argv);
  if (sub == "-h" || sub == "--help") {
    std::cout << kUsage;
    return 0;
  }
  return Usage("unknown command " + sub);
}

#include "script_bench.h"

#include "app/kit_app.h"
#include "file_io.h"

namespace cli {

namespace {

// A bench file, as the page saves it, is a few kilobytes.
constexpr std::size_t kMaxBenchBytes = std::size_t{1} << 20;

// Loads the bench file at path as a file command reads (a regular file,
// opened without waiting, within the cap); empty, or why not.
std::string LoadBenchFile(lab::Bench& bench, const std::string& path) {
  std::string text;
  if (const auto problem = ReadWholeFile(path, kMaxBenchBytes, "a bench file", text)) {
    return problem->kind == FileProblem::Kind::kSystem ? "cannot read " + Shown(path) + ": " + problem->text
                                                       : Shown(path) + ": " + problem->text;
  }
  if (std::string e = bench.LoadJson(text); !e.empty()) return Shown(path) + ": " + e;
  return {};
}

}  // namespace

BenchCommandResult BenchCommand(KitApp& app, const std::vector<std::string>& w) {
  BenchCommandResult r;
  const std::string& cmd = w[0];
  if (cmd != "device" && cmd != "wire" && cmd != "set" && cmd != "unwire" && cmd != "remove" && cmd != "bench")
    return r;
  r.handled = true;
  MainScene* m = app.main();
  if (m == nullptr) {
    r.error = "there is no bench here";
    return r;
  }
  lab::Bench& bench = *m->bench;
  if (cmd == "bench") {
    if (w.size() > 2) {
      r.error = "too many words for bench";
    } else if (w.size() == 2) {
      r.error = LoadBenchFile(bench, w[1]);
    } else {
      r.print = bench.StateJson();
    }
    return r;
  }
  r.error = bench.Command(w);
  return r;
}

}  // namespace cli

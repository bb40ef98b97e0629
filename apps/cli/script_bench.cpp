#include "script_bench.h"

#include "app/kit_app.h"

namespace cli {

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
      r.error = bench.LoadFile(w[1]);
    } else {
      r.print = bench.StateJson();
    }
    return r;
  }
  r.error = bench.Command(w);
  return r;
}

}  // namespace cli

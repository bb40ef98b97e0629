// Load and save of memory cells through the native SQLite store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "memory/dat.h"
#include "native/sqlite_store.h"

namespace {

struct TempStore {
  TempStore() {
    path = (std::filesystem::temp_directory_path() / ("kit85-bench-" + std::to_string(::getpid()) + ".db")).string();
    Remove();
    store = std::make_unique<native::SqliteStore>(path);
    dat = std::make_unique<Dat>(*store);
  }
  ~TempStore() {
    dat.reset();
    store.reset();
    Remove();
  }
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) std::remove((path + suffix).c_str());
  }
  std::string path;
  std::unique_ptr<native::SqliteStore> store;
  std::unique_ptr<Dat> dat;
};

void BM_LoadExistingCell(benchmark::State& state) {
  TempStore t;
  t.dat->save("2000", "3E");
  t.store->EndFrame();
  for (auto _ : state) benchmark::DoNotOptimize(t.dat->Load("2000"));
  state.counters["loads"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadExistingCell);

// A frame's worth of saves (the run loop makes at most a few a step), then
// the commit at the end of the frame.
void BM_SaveFramesOf10(benchmark::State& state) {
  TempStore t;
  int addr = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      char a[8];
      std::snprintf(a, sizeof a, "%04X", (addr++) & 0xFFFF);
      t.dat->save(a, "A5");
    }
    t.store->EndFrame();
  }
  state.counters["saves"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveFramesOf10);

// A frame that fills 4,096 cells at once (the 2000h-2FFFh fill).
void BM_Fill4096(benchmark::State& state) {
  TempStore t;
  for (auto _ : state) {
    t.dat->allocatemem("2000", 4095);
    t.store->EndFrame();
  }
  state.counters["saves"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 4096, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fill4096)->Unit(benchmark::kMillisecond);

}  // namespace

// The breakpoints: addresses before whose instruction a run stops. They are
// kept with the program, in the store under "breakpoints" as four-digit
// addresses in ascending order separated by blanks ("2005 2010"); with none
// set the entry is deleted. A reset of the memory deletes them with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/pref_store.h"

namespace debug {

class Breakpoints {
 public:
  static constexpr const char* kKey = "breakpoints";

  explicit Breakpoints(engine::PrefStore& store) : store_(store) {}

  // Reads the stored set; words that are no four-digit address are skipped.
  void Load();
  // Forgets every breakpoint without writing (the store has been emptied).
  void Forget();

  bool Has(uint16_t address) const { return (bits_[address >> 6] >> (address & 63)) & 1; }
  std::size_t size() const { return count_; }
  // Each returns whether it changed anything; a change is stored at once,
  // or at Release while the list is held.
  bool Set(uint16_t address);
  bool Clear(uint16_t address);
  // While held, changes are kept here and the list is stored once at
  // Release: a script that sets thousands of breakpoints in a row writes
  // the list once, not once a breakpoint (which costs the whole list each
  // time). Release without a change writes nothing.
  void Hold() { held_ = true; }
  void Release();
  bool held() const { return held_; }
  void Toggle(uint16_t address) {
    if (!Set(address)) Clear(address);
  }
  // The addresses, ascending.
  std::vector<uint16_t> List() const;

 private:
  void Store();

  engine::PrefStore& store_;
  std::array<uint64_t, 1024> bits_{};
  std::size_t count_ = 0;
  bool held_ = false;
  bool dirty_ = false;  // held changes not yet stored
};

}  // namespace debug

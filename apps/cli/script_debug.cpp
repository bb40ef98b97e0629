#include "script_debug.h"

#include <cstdint>

#include "app/kit_app.h"

namespace cli {

namespace {

constexpr uint64_t kMaxBack = 100000000;

// ADDR of break and unbreak: four uppercase hexadecimal digits, as poke's.
bool Address(const std::string& word, uint16_t& out) {
  if (word.size() != 4) return false;
  int v = 0;
  for (char c : word) {
    if (!Hexconverter::IsHexDigit(c)) return false;
    v = v * 16 + Hexconverter::equiNum(c);
  }
  out = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

DebugCommandResult DebugCommand(KitApp& app, const std::vector<std::string>& w) {
  DebugCommandResult r;
  const std::string& cmd = w[0];
  if (cmd != "break" && cmd != "unbreak" && cmd != "back" && cmd != "over") return r;
  r.handled = true;
  MainScene* m = app.main();
  if (m == nullptr) {
    r.error = "there is no debugger here";
    return r;
  }
  debug::Debugger& dbg = *m->debugger;
  if (cmd == "break" || cmd == "unbreak") {
    uint16_t a = 0;
    if (w.size() < 2) {
      r.error = cmd + " needs an address";
    } else if (w.size() > 2) {
      r.error = "too many words for " + cmd;
    } else if (!Address(w[1], a)) {
      r.error = cmd + " takes an address of four uppercase hexadecimal digits";
    } else if (cmd == "break") {
      dbg.breakpoints().Set(a);
    } else {
      dbg.breakpoints().Clear(a);
    }
  } else if (cmd == "back") {
    uint64_t n = 1;
    if (w.size() > 2) {
      r.error = "too many words for back";
      return r;
    }
    if (w.size() == 2) {
      n = 0;
      for (char c : w[1]) {
        if (c < '0' || c > '9') {
          r.error = "back takes a count of decimal digits";
          return r;
        }
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > kMaxBack) break;
      }
      if (n < 1 || n > kMaxBack) {
        r.error = "back takes a count from 1 to 100000000";
        return r;
      }
    }
    dbg.Back(static_cast<int>(n));
    m->scope->Resync(*m->exicuter);
    r.note = dbg.message();
  } else {
    if (w.size() > 1) {
      r.error = "too many words for over";
      return r;
    }
    dbg.Over();
    r.note = dbg.message();
  }
  return r;
}

}  // namespace cli

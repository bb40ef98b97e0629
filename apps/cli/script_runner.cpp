#include "script_runner.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/kit_app.h"
#include "text/text_out.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"
#include "native/sqlite_store.h"
#include "script_bench.h"
#include "script_debug.h"
#include "script_scope.h"
#include "script_programs.h"

namespace cli {

namespace {

constexpr double kFramesPerSecond = 64.0;
constexpr uint64_t kMaxFrames = 100000000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

bool IsUpperHex4(const std::string& s) {
  if (s.size() != 4) return false;
  for (char c : s)
    if (!Hexconverter::IsHexDigit(c)) return false;
  return true;
}

struct LineError {
  std::string message;
};

// The line was carried out, or refused by the kit, as the message says on
// standard error; the script goes on.
struct LineNote {
  std::string message;
};

// A word of the script quoted in a message: its first kEchoLength
// characters as a JSON string, an ellipsis for the rest. The word is UTF-8
// as the script holds it; a byte that is not UTF-8 counts as one character
// and is shown as the Latin-1 character of its value.
constexpr std::size_t kEchoLength = 40;

std::string Echo(std::string_view word) {
  std::string shown;
  std::size_t chars = 0, i = 0;
  while (i < word.size() && chars < kEchoLength) {
    const auto lead = static_cast<unsigned char>(word[i]);
    const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    bool valid = n > 0 && i + n <= word.size();
    for (std::size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(word[i + k]) & 0xC0) == 0x80;
    if (valid) {
      shown.append(word, i, n);
      i += n;
    } else {
      shown += textout::Utf8(word.substr(i, 1));
      ++i;
    }
    ++chars;
  }
  // JSON escapes for the ASCII characters; UTF-8 passes as it is.
  std::string out = "\"";
  for (char c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      const std::string one = textout::Json(std::string_view(&c, 1));
      out.append(one, 1, one.size() - 2);
    } else {
      out.push_back(c);
    }
  }
  if (i < word.size()) out += "\u2026";
  out += '"';
  return out;
}

// Reads one line of the script into line; false at the end of the input.
// CR, LF and CRLF each end a line. The LF of a CRLF is only looked for
// when the next line is read, so a line that ends in CR is carried out
// without waiting for more input. A line past kMaxScriptLine is cut there,
// with tooLong set.
bool ReadLine(std::streambuf& in, std::string& line, bool& afterCr, bool& tooLong) {
  line.clear();
  tooLong = false;
  using Traits = std::streambuf::traits_type;
  int c = in.sbumpc();
  if (afterCr && c == '\n') c = in.sbumpc();
  afterCr = false;
  if (c == Traits::eof()) return false;
  for (; c != Traits::eof(); c = in.sbumpc()) {
    if (c == '\n') return true;
    if (c == '\r') {
      afterCr = true;
      return true;
    }
    if (line.size() == kMaxScriptLine) {
      tooLong = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  return true;
}

// The store could not take a command's writes; nothing of it was kept.
struct StoreFull {};

// One app on the store, with its own platform and advert service: a
// restart makes all three anew.
struct Session {
  explicit Session(engine::PrefStore& store)
      : app(std::make_unique<KitApp>(platform, store, ads)) {
    app->BootMain();
  }
  native::HeadlessPlatform platform;
  native::LocalAdService ads;
  std::unique_ptr<KitApp> app;
  uint64_t frames = 0;
};

class Runner {
 public:
  Runner(std::ostream& out, engine::PrefStore& store, const std::vector<std::string>& storeFiles,
         const std::string& script)
      : out_(out), store_(store), storeFiles_(storeFiles), script_(script) {
    session_ = std::make_unique<Session>(store_);
  }

  void Line(const std::string& raw);
  // Stores breakpoint changes held over a run of break and unbreak lines.
  void ReleaseBreakpoints() {
    if (MainScene* m = app().main(); m != nullptr && m->debugger->breakpoints().held()) {
      m->debugger->breakpoints().Release();
    }
  }

 private:
  KitApp& app() { return *session_->app; }
  engine::Engine& engine() { return app().engine(); }

  static std::string Latin1(const std::string& utf8, const char* what) {
    std::string out;
    if (!textout::Latin1(utf8, out)) throw LineError{std::string(what) + " holds a character the kit cannot hold"};
    return out;
  }
  static void Arity(const std::vector<std::string>& w, std::size_t n) {
    if (w.size() > n) throw LineError{"too many words for " + w[0]};
  }
  void Print(const std::string& s) { out_ << s << '\n' << std::flush; }

  void Press(const std::string& id) {
    if (!engine().Press(id)) throw LineError{"nothing answers " + id + " here"};
  }

  // A command that fills memory from a file commits what came before it,
  // then its own writes, and only then prints its "ok": a store that cannot
  // take them loses this command alone, and says so instead.
  template <typename Work>
  void Committed(Work work) {
    store_.EndFrame();
    std::string line = work();
    try {
      store_.EndFrame();
    } catch (const native::StoreError& e) {
      if (e.full()) throw StoreFull{};
      throw;
    }
    Print(line);
  }

  std::ostream& out_;
  engine::PrefStore& store_;
  const std::vector<std::string>& storeFiles_;
  const std::string& script_;
  std::unique_ptr<Session> session_;
};

const std::set<std::string> kActions = {"GO",           "Fill",          "next",         "Pre",
                                        "Reset",        "ResetRunning",  "Relocate",     "clearto00",
                                        "SingleStepGo", "snglnext",      "stopSinglestep", "StopExecution",
                                        "resetmenm",    "change"};

void Runner::Line(const std::string& raw) {
  const std::string& line = raw;
  std::size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  if (start == line.size() || line[start] == '#') return;

  std::size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string cmd = line.substr(start, end - start);

  if (cmd == "bin" || cmd == "deci" || cmd == "hex") {
    const std::string text = end < line.size() ? line.substr(end + 1) : std::string();
    const char* field = cmd == "bin" ? "bincode" : cmd == "deci" ? "decicode" : "hexcode";
    if (!engine().Type(field, Latin1(text, "the text"))) throw LineError{"there is no converter here"};
    return;
  }

  const std::vector<std::string> w = Words(line);
  // A run of break and unbreak lines stores the list once, when the run
  // ends (before any other line, and before the script waits for input).
  if (cmd == "break" || cmd == "unbreak") {
    if (MainScene* m = app().main(); m != nullptr) m->debugger->breakpoints().Hold();
  } else {
    ReleaseBreakpoints();
  }
  if (kActions.count(cmd)) {
    Arity(w, 1);
    Press(cmd);
  } else if (cmd == "key") {
    if (w.size() < 2) throw LineError{"key needs a hexadecimal key"};
    Arity(w, 2);
    if (w[1].size() != 1 || !Hexconverter::IsHexDigit(w[1][0])) throw LineError{"key takes one of 0-9 and A-F"};
    Press("key" + w[1]);
  } else if (cmd == "frame") {
    Arity(w, 2);
    uint64_t n = 1;
    if (w.size() == 2) {
      n = 0;
      for (char c : w[1]) {
        if (c < '0' || c > '9') throw LineError{"frame takes a count of decimal digits"};
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > kMaxFrames) break;
      }
      if (n < 1 || n > kMaxFrames) throw LineError{"frame takes a count from 1 to 100000000"};
    }
    // Nothing looks at the panel before the last of the frames.
    for (uint64_t i = 0; i < n; ++i) {
      engine().RunFrame(static_cast<double>(session_->frames) / kFramesPerSecond, i + 1 == n, i > 0);
      ++session_->frames;
    }
  } else if (cmd == "model") {
    if (w.size() < 2) throw LineError{"model needs kit or 8085"};
    Arity(w, 2);
    if (w[1] != "kit" && w[1] != "8085") throw LineError{"model takes kit or 8085"};
    app().main()->exicuter->SetModel(w[1] == "8085" ? CpuModel::kIntel8085 : CpuModel::kKit);
  } else if (cmd == "speed") {
    if (w.size() < 2) throw LineError{"speed needs kit, real or a count"};
    Arity(w, 2);
    // `max` is the page's alone: it runs for a slice of wall-clock time, so
    // what a frame does would depend on the machine the script runs on.
    if (w[1] == "max") {
      throw LineError{"speed max is the page's only: how far a frame gets depends on the machine, "
                      "so a script takes kit, real or a count from 1 to 1000000"};
    }
    if (!app().main()->exicuter->SetSpeed(w[1])) throw LineError{"speed takes kit, real or a count from 1 to 1000000"};
  } else if (cmd == "interrupt") {
    if (w.size() < 2) throw LineError{"interrupt needs TRAP, 7.5, 6.5 or 5.5"};
    Arity(w, 2);
    if (!app().main()->exicuter->RaiseInterrupt(w[1]))
      throw LineError{"interrupt takes TRAP, 7.5, 6.5 or 5.5, in the 8085 model"};
  } else if (cmd == "inport") {
    // The page's input-port panel: what IN of the port reads.
    if (w.size() < 3) throw LineError{"inport needs a port and a value"};
    Arity(w, 3);
    const bool portOk = w[1].size() == 2 && Hexconverter::IsHexDigit(w[1][0]) && Hexconverter::IsHexDigit(w[1][1]);
    if (!portOk || !app().main()->exicuter->SetInputPort(Hexconverter::Tointeger(w[1]), w[2]))
      throw LineError{"inport takes a port and a value of two uppercase hexadecimal digits each"};
  } else if (cmd == "poke") {
    if (w.size() < 3) throw LineError{"poke needs an address and at least one text"};
    if (!IsUpperHex4(w[1])) throw LineError{"poke takes an address of four uppercase hexadecimal digits"};
    MainScene* m = app().main();
    const int32_t v = Hexconverter::Tointeger(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
      m->dat->save(Hexconverter::Tohexadecimal4D((v + static_cast<int32_t>(i) - 2) & 0xFFFF), Latin1(w[i], "the text"));
    }
  } else if (cmd == "asm" || cmd == "hexload") {
    if (w.size() < 2) throw LineError{cmd + " needs a path"};
    Arity(w, 2);
    Dat& dat = *app().main()->dat;
    const CpuModel model = app().main()->exicuter->model;
    Committed([&] {
      try {
        return cmd == "asm" ? AsmIntoMemory(dat, w[1], model) : HexLoadIntoMemory(dat, w[1]);
      } catch (const native::StoreError& e) {
        if (e.full()) throw StoreFull{};
        throw;
      }
    });
  } else if (cmd == "hexsave") {
    if (w.size() < 4) throw LineError{"hexsave needs a path, FROM and TO"};
    Arity(w, 4);
    if (!IsUpperHex4(w[2]) || !IsUpperHex4(w[3])) {
      throw LineError{"hexsave takes FROM and TO of four uppercase hexadecimal digits"};
    }
    const int32_t from = Hexconverter::Tointeger(w[2]), to = Hexconverter::Tointeger(w[3]);
    if (from > to) throw LineError{"hexsave takes FROM at or before TO"};
    Print(HexSaveFromMemory(*app().main()->dat, w[1], static_cast<uint16_t>(from), static_cast<uint16_t>(to),
                            storeFiles_, script_));
  } else if (cmd == "load") {
    if (w.size() < 2) throw LineError{"load needs an address"};
    Arity(w, 2);
    Print(textout::Json(app().main()->dat->Load(Latin1(w[1], "the address"))));
  } else if (cmd == "pref") {
    if (w.size() < 2) throw LineError{"pref needs a key"};
    Arity(w, 2);
    const engine::PrefEntry* e = store_.Find(Latin1(w[1], "the key"));
    if (e == nullptr) {
      Print("null");
    } else if (e->isInt) {
      Print(std::to_string(e->intValue));
    } else {
      Print(textout::Json(e->text));
    }
  } else if (cmd == "entries") {
    Arity(w, 1);
    Print(std::to_string(store_.Size()));
  } else if (cmd == "restart") {
    Arity(w, 1);
    session_.reset();
    session_ = std::make_unique<Session>(store_);
  } else if (cmd == "state") {
    Arity(w, 1);
    Print(app().StateJson());
  } else if (cmd == "console") {
    Arity(w, 1);
    Print(textout::Json(engine().ui().Label("console").text()));
  } else if (cmd == "converter") {
    Arity(w, 1);
    engine::Ui& ui = engine().ui();
    Print("{\"bin\":" + textout::Json(ui.Input("bincode").text()) + ",\"deci\":" +
          textout::Json(ui.Input("decicode").text()) + ",\"hex\":" + textout::Json(ui.Input("hexcode").text()) + "}");
  } else if (const ScopeCommandResult r = ScopeCommand(app(), w); r.handled) {
    if (!r.error.empty()) throw LineError{r.error};
    for (const std::string& l : r.lines) Print(l);
  } else if (const BenchCommandResult b = BenchCommand(app(), w); b.handled) {
    if (!b.error.empty()) throw LineError{b.error};
    if (!b.print.empty()) Print(b.print);
  } else if (const DebugCommandResult r = DebugCommand(app(), w); r.handled) {
    if (!r.error.empty()) throw LineError{r.error};
    if (!r.note.empty()) throw LineNote{r.note};
  } else {
    throw LineError{"unknown command " + Echo(cmd)};
  }
}

}  // namespace

int RunScript(std::istream& in, std::ostream& out, std::ostream& err, engine::PrefStore& store,
              const std::vector<std::string>& storeFiles, const std::string& script) {
  Runner runner(out, store, storeFiles, script);
  std::string line;
  uint64_t number = 0;
  bool afterCr = false, tooLong = false;
  while (ReadLine(*in.rdbuf(), line, afterCr, tooLong)) {
    ++number;
    if (tooLong) {
      out.flush();
      err << "error: line " << number << ": longer than " << kMaxScriptLine << " characters\n";
      return 2;
    }
    // A byte-order mark at the start of the script is no part of its text.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    try {
      runner.Line(line);
      // The next read may wait: nothing held over it.
      if (in.rdbuf()->in_avail() <= 0) runner.ReleaseBreakpoints();
    } catch (const LineError& e) {
      runner.ReleaseBreakpoints();
      out.flush();
      err << "error: line " << number << ": " << e.message << '\n';
      return 2;
    } catch (const LineNote& e) {
      out.flush();
      err << "note: line " << number << ": " << e.message << '\n' << std::flush;
    } catch (const StoreFull&) {
      out.flush();
      err << "error: the store is full: nothing of this command was saved\n";
      return 1;
    }
  }
  // Committed here rather than when the kit closes, so that a failure is
  // reported instead of ending the process.
  runner.ReleaseBreakpoints();
  store.EndFrame();
  return 0;
}

}  // namespace cli

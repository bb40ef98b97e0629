#include "script_runner.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/kit_app.h"
#include "app/text_out.h"
#include "native/headless_platform.h"
#include "native/local_ads.h"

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
  Runner(std::ostream& out, engine::PrefStore& store) : out_(out), store_(store) {
    session_ = std::make_unique<Session>(store_);
  }

  void Line(const std::string& raw);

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

  std::ostream& out_;
  engine::PrefStore& store_;
  std::unique_ptr<Session> session_;
};

const std::set<std::string> kActions = {"GO",           "Fill",          "next",         "Pre",
                                        "Reset",        "ResetRunning",  "Relocate",     "clearto00",
                                        "SingleStepGo", "snglnext",      "stopSinglestep", "StopExecution",
                                        "resetmenm",    "change"};

void Runner::Line(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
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
    for (uint64_t i = 0; i < n; ++i) {
      engine().RunFrame(static_cast<double>(session_->frames) / kFramesPerSecond);
      ++session_->frames;
    }
  } else if (cmd == "poke") {
    if (w.size() < 3) throw LineError{"poke needs an address and at least one text"};
    if (!IsUpperHex4(w[1])) throw LineError{"poke takes an address of four uppercase hexadecimal digits"};
    MainScene* m = app().main();
    const int32_t v = Hexconverter::Tointeger(w[1]);
    for (std::size_t i = 2; i < w.size(); ++i) {
      m->dat->save(Hexconverter::Tohexadecimal4D(v + static_cast<int32_t>(i) - 2), Latin1(w[i], "the text"));
    }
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
  } else {
    throw LineError{"unknown command " + textout::Json(cmd)};
  }
}

}  // namespace

int RunScript(std::istream& in, std::ostream& out, std::ostream& err, engine::PrefStore& store) {
  Runner runner(out, store);
  std::string line;
  uint64_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    try {
      runner.Line(line);
    } catch (const LineError& e) {
      out.flush();
      err << "error: line " << number << ": " << e.message << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace cli

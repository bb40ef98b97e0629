/*
 * Keeps a bench of chips and boards, changed by text commands and read out as JSON. A command line
 * is split into words and sent to a handler, which checks the words, changes the bus and returns
 * an empty string, or returns a message saying what was wrong. Wires live twice: as nets on the
 * bus, and in records_ as the words typed plus the pin pairs they joined, so the nets can be
 * rebuilt and the wiring saved. SaveJson writes chips, wires and board inputs, and LoadJson turns
 * such a file back into the same commands. Chips must be there before wires name them, and boards
 * before their inputs are set.
 */
#include "lab/bench.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "lab/boards.h"
#include "lab/i8253.h"
#include "lab/i8255.h"
#include "lab/json_reader.h"
#include "text/number_text.h"

namespace lab {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) ++j;
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A byte of one or two hexadecimal digits; -1 when it is none.
int ByteOf(std::string_view s) {
  // Two digits at most keep the result within 0 to 255, so -1 can't be mistaken for a byte: "3F"
  // gives 3 * 16 + 15 = 63. One digit passes too, so callers that insist on two check the length
  // themselves.
  if (s.empty() || s.size() > 2) return -1;
  int v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Puts text in quotes for JSON, and for error messages as well. Quotes and backslashes get a
// backslash, and control characters become Unicode escapes.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // The cast matters where char is signed: a byte from 0x80 up would be negative there, and
    // would be escaped as a control character instead of passing through.
    if (static_cast<unsigned char>(c) < 0x20) {
      numtext::AppendUnicodeEscape(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The boards in the order the `bench` object lists them.
const char* const kBoards[] = {"leds", "switches", "sevenseg", "traffic", "stepper",
                               "dac",  "adc",      "keys",     "buzzer",  "scope"};

// Tells a board's name from a pin word. Wire, Drop, Unwire and Remove all branch on it, so a new
// board has to be in kBoards as well as in MakeBoard, WiringOf and Usage.
bool IsBoard(std::string_view name) {
  return std::find(std::begin(kBoards), std::end(kBoards), name) != std::end(kBoards);
}

// Any name not tested here gives a Scope, so the caller checks IsBoard first, as Wire does.
std::unique_ptr<Board> MakeBoard(std::string_view kind) {
  if (kind == "leds") return std::make_unique<Leds>();
  if (kind == "switches") return std::make_unique<Switches>();
  if (kind == "sevenseg") return std::make_unique<SevenSeg>();
  if (kind == "traffic") return std::make_unique<Traffic>();
  if (kind == "stepper") return std::make_unique<Stepper>();
  if (kind == "dac") return std::make_unique<Dac>();
  if (kind == "adc") return std::make_unique<Adc>();
  if (kind == "keys") return std::make_unique<Keys>();
  if (kind == "buzzer") return std::make_unique<Buzzer>();
  return std::make_unique<Scope>();
}

// A pin word of `wire` as the lines it names: a chip's group (8255@80.A) or
// one line (8255@80.PC3, 8253@84.OUT0, RST7.5).
struct Lines {
  // In line order, lowest first; Wire pairs two lists, or a list and a board's pins, by position.
  std::vector<Endpoint> pins;
};

std::string ResolvePin(Bus& bus, const std::string& word, Lines& out) {
  out.pins.clear();
  Device& cpu = bus.cpu();
  for (int p = 0; p < cpu.PinCount(); ++p)
    if (cpu.PinName(p) == word) {
      out.pins.push_back({&cpu, p});
      return {};
    }
  const std::size_t dot = word.find('.');
  if (dot == std::string::npos || word.find('@') == std::string::npos || word.find('@') > dot)
    return "no pin " + Quoted(word) + " (a pin is CHIP@PP.PIN, such as 8255@80.A, or TRAP, RST7.5, RST6.5, RST5.5, SID, SOD)";
  const std::string chip = word.substr(0, dot), pin = word.substr(dot + 1);
  Device* d = bus.Find(chip);
  if (d == nullptr) return "no chip " + chip + " on the bench";
  if (As<I8255>(d) != nullptr) {
    // Each group is its first pin number and its count, so CH is pins 20 to 23, the upper half of
    // C.
    const std::pair<const char*, std::pair<int, int>> groups[] = {
        {"A", {0, 8}}, {"B", {8, 8}}, {"C", {16, 8}}, {"CL", {16, 4}}, {"CH", {20, 4}}};
    for (const auto& [name, range] : groups)
      if (pin == name) {
        for (int i = 0; i < range.second; ++i) out.pins.push_back({d, range.first + i});
        return {};
      }
  }
  for (int p = 0; p < d->PinCount(); ++p)
    if (d->PinName(p) == pin) {
      out.pins.push_back({d, p});
      return {};
    }
  if (As<I8255>(d) != nullptr) return chip + " has no pin " + Quoted(pin) + " (A, B, C, CL, CH, PA0-PA7, PB0-PB7, PC0-PC7)";
  return chip + " has no pin " + Quoted(pin) + " (OUT0-OUT2, GATE0-GATE2, CLK0-CLK2)";
}

// A board's connector as slots: each takes one pin word and joins its
// first lines to the board's pins from `first` on.
struct Slot {
  // The board pin that takes the word's first line. A negative value marks the adc's port C slot,
  // which Wire joins line by line instead of in a run.
  int first;
  int width;  // 1: one line only
};

struct Wiring {
  // One slot for each pin word, in the order the words are typed; their number is also the most
  // pin words the board takes.
  std::vector<Slot> slots;
  bool options = false;  // words after the slots are the board's options
  int minSlots = 0;      // the scope takes one to four
};

// Gives the layout for a board. The word count matters only for the adc, which has two forms:
// three words put its control lines on one port C, and any other count is held to the five-word
// form.
Wiring WiringOf(std::string_view kind, std::size_t words) {
  if (kind == "leds" || kind == "switches" || kind == "dac") return {{{0, 8}}, false, 1};
  if (kind == "sevenseg") return {{{0, 8}, {8, 8}}, true, 2};
  if (kind == "traffic") return {{{0, 8}, {8, 8}}, false, 2};
  if (kind == "stepper") return {{{0, 4}}, false, 1};
  if (kind == "keys") return {{{0, 4}, {4, 4}}, false, 2};
  if (kind == "buzzer") return {{{0, 1}}, false, 1};
  if (kind == "adc") {
    if (words == 3) return {{{Adc::kData, 8}, {Adc::kAddress, 3}, {-1, 8}}, false, 3};
    return {{{Adc::kData, 8}, {Adc::kAddress, 3}, {Adc::kStart, 1}, {Adc::kOe, 1}, {Adc::kEoc, 1}}, false, 5};
  }
  return {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}, false, 1};  // scope
}

const char* Usage(std::string_view kind) {
  if (kind == "leds") return "wire leds PORT";
  if (kind == "switches") return "wire switches PORT";
  if (kind == "dac") return "wire dac PORT";
  if (kind == "sevenseg") return "wire sevenseg SEGMENTS DIGITS [cathode|anode] [1-8]";
  if (kind == "traffic") return "wire traffic PORT PORT";
  if (kind == "stepper") return "wire stepper PORT";
  if (kind == "keys") return "wire keys ROWS COLUMNS";
  if (kind == "buzzer") return "wire buzzer LINE";
  if (kind == "adc") return "wire adc DATA CHANNEL 8255@PP.C, or wire adc DATA CHANNEL START OE EOC";
  return "wire scope LINE [LINE...] (up to four)";
}

}  // namespace

Bench::Bench() = default;
Bench::~Bench() = default;

std::string Bench::Command(std::string_view line) { return Command(Words(line)); }

// Takes words already split, so LoadJson can pass a word from a file without it being split again
// at blanks.
std::string Bench::Command(const std::vector<std::string>& w) {
  if (w.empty()) return "an empty bench command";
  const std::string& cmd = w[0];
  if (cmd == "device") return AddDevice(w);
  if (cmd == "wire") return Wire(w);
  if (cmd == "set") return Set(w);
  if (cmd == "unwire" || cmd == "remove") {
    if (w.size() != 2) return cmd + " takes one name";
    return cmd == "unwire" ? Unwire(w[1]) : Remove(w[1]);
  }
  if (cmd == "reset" || cmd == "clear") {
    if (w.size() != 1) return "too many words for " + cmd;
    if (cmd == "reset") {
      bus_.ResetAll();
    } else {
      // Records hold pointers to the devices on the bus, so the two are cleared together. A reset
      // leaves both the wiring and the records in place.
      bus_.Clear();
      records_.clear();
    }
    return {};
  }
  return "no bench command " + Quoted(cmd) + " (device, wire, set, unwire, remove, reset, clear)";
}

// Checks the whole command before it makes a chip, then hands the chip to the bus, whose own
// answer becomes the result.
std::string Bench::AddDevice(const std::vector<std::string>& w) {
  if (w.size() < 3) return "device needs a chip (8255, 8253 or 8254) and its first port";
  const std::string& chip = w[1];
  if (chip != "8255" && chip != "8253" && chip != "8254") return "device takes 8255, 8253 or 8254, not " + Quoted(chip);
  if (w[2].size() != 2 || ByteOf(w[2]) < 0) return "device takes its first port as two hexadecimal digits";
  const int port = ByteOf(w[2]);
  long hz = kDefaultTimerHz;
  if (chip == "8255") {
    if (w.size() > 3) return "too many words for device 8255";
  } else if (w.size() > 4) {
    return "too many words for device " + chip;
  } else if (w.size() == 4) {
    hz = 0;
    for (char c : w[3]) {
      // The bound is tested before the digit is added, so however long the word is, hz gets no
      // higher than 100000000 * 10 + 9 = 1000000009, which fits a 32-bit long. The exact range is
      // checked after the loop.
      if (c < '0' || c > '9' || hz > 100'000'000) return "a timer's clock is a rate in Hz from 1 to 10000000";
      hz = hz * 10 + (c - '0');
    }
    if (hz < 1 || hz > 10'000'000) return "a timer's clock is a rate in Hz from 1 to 10000000";
  }
  std::unique_ptr<Device> d;
  if (chip == "8255") {
    d = std::make_unique<I8255>(port);
  } else {
    d = std::make_unique<I8253>(port, hz, chip == "8254");
  }
  return bus_.Add(std::move(d));
}

// Boards are looked up by kind, and Wire drops the old board of a kind before it adds a new one,
// so a bench has one of each at most.
Board* Bench::FindBoard(std::string_view kind) const { return As<Board>(bus_.Find(kind)); }

// Has two forms. With a pin word first it joins two pins or two groups; with a board's name first
// it makes the board, joins its pins and replaces an earlier board of that kind. Both check their
// words before they touch the bus.
std::string Bench::Wire(const std::vector<std::string>& w) {
  if (w.size() < 3) return "wire needs a board and its pins, or two pins";
  const std::string& kind = w[1];
  if (!IsBoard(kind)) {
    // An output to an input: two lines, or two groups of one width.
    if (w.size() != 3) return "wire joins two pins (or a board to its pins)";
    Lines a, b;
    if (std::string e = ResolvePin(bus_, w[1], a); !e.empty()) return e;
    if (std::string e = ResolvePin(bus_, w[2], b); !e.empty()) return e;
    if (a.pins.size() != b.pins.size()) return w[1] + " and " + w[2] + " are not of one width";
    for (std::size_t i = 0; i < a.pins.size(); ++i)
      if (a.pins[i].device == b.pins[i].device && a.pins[i].pin == b.pins[i].pin) return "a pin joined to itself";
    Record record{{w[1], w[2]}, {}};
    for (std::size_t i = 0; i < a.pins.size(); ++i) {
      bus_.Connect(a.pins[i], b.pins[i]);
      record.joins.push_back({a.pins[i], b.pins[i]});
    }
    records_.push_back(std::move(record));
    return {};
  }
  const std::vector<std::string> args(w.begin() + 2, w.end());
  Wiring wiring = WiringOf(kind, args.size());
  std::size_t pinWords = wiring.options ? std::min(args.size(), wiring.slots.size()) : args.size();
  if (static_cast<int>(pinWords) < wiring.minSlots || pinWords > wiring.slots.size())
    return std::string("usage: ") + Usage(kind);
  std::unique_ptr<Board> board = MakeBoard(kind);
  if (std::string e = board->Options(std::vector<std::string>(args.begin() + static_cast<long>(pinWords), args.end()));
      !e.empty())
    return e;
  // Every pin word is checked before anything changes.
  std::vector<std::pair<int, Endpoint>> joins;  // board pin, chip line
  for (std::size_t i = 0; i < pinWords; ++i) {
    Lines lines;
    if (std::string e = ResolvePin(bus_, args[i], lines); !e.empty()) return e;
    for (const Endpoint& l : lines.pins)
      if (As<Board>(l.device) != nullptr) return "a board is wired to chip pins, not to " + args[i];
    const Slot slot = wiring.slots[i];
    if (slot.first < 0) {
      // The converter's control on one port C: PC0 START, PC1 OE, PC7 EOC.
      if (lines.pins.size() != 8 || As<I8255>(lines.pins[0].device) == nullptr ||
          lines.pins[0].pin != I8255::kPc)
        return std::string("usage: ") + Usage(kind);
      joins.push_back({Adc::kStart, lines.pins[0]});
      joins.push_back({Adc::kOe, lines.pins[1]});
      joins.push_back({Adc::kEoc, lines.pins[7]});
      continue;
    }
    if (slot.width == 1 && lines.pins.size() != 1)
      return kind + " takes one line, such as 8255@80.PC0 or 8253@84.OUT0, not the group " + args[i];
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(slot.width), lines.pins.size());
    for (std::size_t k = 0; k < n; ++k) joins.push_back({slot.first + static_cast<int>(k), lines.pins[k]});
  }
  // The board's inputs carry over when it is wired again.
  Board* old = FindBoard(kind);
  if (auto* s = As<Switches>(old)) static_cast<Switches*>(board.get())->Set(s->value(), bus_.now());
  if (auto* a = As<Adc>(old))
    for (int c = 0; c < 8; ++c) static_cast<Adc*>(board.get())->SetKnob(c, a->knob(c));
  if (auto* k = As<Keys>(old))
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) static_cast<Keys*>(board.get())->Set(r, c, k->down(r, c), bus_.now());
  // The joins gathered above stay valid here: they were checked to point at chips, and Drop
  // removes only boards.
  if (old != nullptr) Drop([&kind](const Record& r) { return r.words.front() == kind; });
  if (auto* scope = As<Scope>(board.get())) {
    // The words as typed become the names of the traces in ScopeJson.
    scope->used = static_cast<int>(pinWords);
    for (std::size_t i = 0; i < pinWords; ++i) scope->labels[i] = args[i];
  }
  // The bus takes over the board in the next step, so the plain pointer is kept for the joins.
  Board* b = board.get();
  if (std::string e = bus_.Add(std::move(board)); !e.empty()) return e;
  // Keeps the words after "wire", which is what AppendWires writes out and LoadJson puts "wire" in
  // front of again.
  Record record{std::vector<std::string>(w.begin() + 1, w.end()), {}};
  for (const auto& [pin, line] : joins) {
    bus_.Connect({b, pin}, line);
    record.joins.push_back({{b, pin}, line});
  }
  // Done after the joins, so the new board is brought to the bus's time and reset with its lines
  // already connected.
  b->AdvanceTo(bus_.now());
  b->Reset(bus_.now());
  records_.push_back(std::move(record));
  return {};
}

bool Bench::Names(const Record& r, const std::string& name) {
  for (std::size_t i = 0; i < r.words.size(); ++i) {
    const std::string& word = r.words[i];
    if (word == name || word.rfind(name + ".", 0) == 0) return true;
  }
  return false;
}

// Takes out the records that which picks, and with a board's record the board as well; the others
// keep their order. Nets between two chip pins are not touched, so a caller that may drop such a
// wire calls Rebuild afterwards.
template <class Which>
void Bench::Drop(const Which& which) {
  std::vector<Record> kept;
  for (Record& r : records_) {
    if (!which(r)) {
      kept.push_back(std::move(r));
      continue;
    }
    if (IsBoard(r.words.front()))
      if (Board* b = FindBoard(r.words.front())) bus_.Remove(b);
  }
  records_ = std::move(kept);
}

// Disconnect works on one pin, not on a pair, so cutting a single wire could also cut others that
// share its pin. Clearing every pin and joining again from records_ avoids that. The records must
// hold only devices still on the bus.
void Bench::Rebuild() {
  // Every net anew from the records that remain.
  for (const auto& d : bus_.devices())
    for (int pin = 0; pin < d->PinCount(); ++pin) bus_.Disconnect({d.get(), pin});
  for (const Record& r : records_)
    for (const auto& [a, b] : r.joins) bus_.Connect(a, b);
}

// Takes a board's name or a pin word. Unwiring a pin also removes a board wired to it, along with
// all that board's other joins, since the board's record goes as a whole.
std::string Bench::Unwire(const std::string& name) {
  if (IsBoard(name)) {
    if (FindBoard(name) == nullptr) return "no " + name + " board on the bench";
    Drop([&name](const Record& r) { return r.words.front() == name; });
    return {};
  }
  Lines lines;
  if (std::string e = ResolvePin(bus_, name, lines); !e.empty()) return e;
  bool found = false;
  for (const Record& r : records_) found = found || Names(r, name);
  if (!found) return "no wire at " + name;
  Drop([&name](const Record& r) { return Names(r, name); });
  Rebuild();
  return {};
}

std::string Bench::Remove(const std::string& name) {
  lab::Device* d = bus_.Find(name);
  if (d == nullptr || d == &bus_.cpu() || IsBoard(name)) return "no chip " + name + " on the bench";
  // The wires at it go with it, and the boards they wired.
  Drop([&name](const Record& r) { return Names(r, name); });
  bus_.Remove(d);
  Rebuild();
  return {};
}

// Checks the words, finds the board and changes the input. Switches and keys are stamped with the
// bus's time, so Sync comes before the change and Reschedule after it; a knob takes no time and
// needs neither.
std::string Bench::Set(const std::vector<std::string>& w) {
  if (w.size() < 2) return "set needs switches, knob or key";
  const std::string& what = w[1];
  if (what == "switches") {
    // ByteOf also accepts a single digit, so the length test is what makes "05" valid and "5" not.
    if (w.size() != 3 || ByteOf(w[2]) < 0 || w[2].size() != 2) return "usage: set switches HH";
    auto* s = As<Switches>(FindBoard("switches"));
    if (s == nullptr) return "no switches board on the bench (wire switches PORT first)";
    bus_.Sync();
    s->Set(static_cast<uint8_t>(ByteOf(w[2])), bus_.now());
    bus_.Reschedule();
    return {};
  }
  if (what == "knob") {
    if (w.size() != 4 || w[2].size() != 1 || w[2][0] < '0' || w[2][0] > '7' || w[3].size() != 2 || ByteOf(w[3]) < 0)
      return "usage: set knob N HH (N from 0 to 7)";
    auto* a = As<Adc>(FindBoard("adc"));
    if (a == nullptr) return "no adc board on the bench (wire adc ... first)";
    a->SetKnob(w[2][0] - '0', static_cast<uint8_t>(ByteOf(w[3])));
    return {};
  }
  if (what == "key") {
    auto digit = [](const std::string& s, char hi) { return s.size() == 1 && s[0] >= '0' && s[0] <= hi; };
    if (w.size() != 5 || !digit(w[2], '3') || !digit(w[3], '3') || !digit(w[4], '1'))
      return "usage: set key R C 0|1 (R and C from 0 to 3)";
    auto* k = As<Keys>(FindBoard("keys"));
    if (k == nullptr) return "no keys board on the bench (wire keys ROWS COLUMNS first)";
    bus_.Sync();
    k->Set(w[2][0] - '0', w[3][0] - '0', w[4][0] == '1', bus_.now());
    bus_.Reschedule();
    return {};
  }
  return "set takes switches, knob or key, not " + Quoted(what);
}

// Turns a one-word input name into the words of a set command: "knob3" becomes knob 3, and "key21"
// row 2, column 1. Only the shape of the name is checked here; Set checks the digits and the
// value.
std::string Bench::SetInput(std::string_view name, std::string_view value) {
  const std::string v(value);
  if (name == "switches") return Set({"set", "switches", v});
  if (name.size() == 5 && name.substr(0, 4) == "knob") return Set({"set", "knob", std::string(1, name[4]), v});
  if (name.size() == 5 && name.substr(0, 3) == "key")
    return Set({"set", "key", std::string(1, name[3]), std::string(1, name[4]), v});
  return "no board input " + Quoted(name) + " (switches, knob0-knob7, keyRC)";
}

// Brings the bus up to date, then writes the time, the chips, the wires and an entry for each
// board on the bench.
std::string Bench::StateJson() {
  bus_.Sync();
  std::string out = "{\"time\":" + std::to_string(bus_.now()) + ",\"chips\":{";
  // The chips by their ports.
  std::vector<lab::Device*> chips;
  // A chip answers at several ports, so it is taken only at its first; going through the ports in
  // turn also sorts the list.
  for (int p = 0; p < 256; ++p)
    if (lab::Device* d = bus_.AtPort(p); d != nullptr && d->port() == p) chips.push_back(d);
  for (std::size_t i = 0; i < chips.size(); ++i) {
    if (i > 0) out += ',';
    out += Quoted(chips[i]->name()) + ":";
    chips[i]->AppendJson(out);
  }
  out += "},\"wires\":[";
  AppendWires(out);
  out += ']';
  for (const char* kind : kBoards)
    if (Board* b = FindBoard(kind)) {
      out += ",\"" + std::string(kind) + "\":";
      b->AppendJson(out);
    }
  return out + "}";
}

// Gives an empty string, not JSON, when the name is no board or the board is not on the bench.
std::string Bench::BoardJson(std::string_view board) {
  Board* b = IsBoard(board) ? FindBoard(board) : nullptr;
  if (b == nullptr) return {};
  bus_.Sync();
  std::string out;
  b->AppendJson(out);
  return out;
}

std::string Bench::ScopeJson(Time from) {
  bus_.Sync();
  constexpr std::size_t kMaxPoints = 4096;
  std::string out = "{\"time\":" + std::to_string(bus_.now()) + ",\"hz\":3072000,\"traces\":[";
  bool first = true;
  // Each trace opens with its value at from, so it can be drawn from the left edge even if nothing
  // changes later. The points after that are strictly later than from: with from 100 and points at
  // 50, 100 and 150, only 150 follows. The search needs the points in time order.
  auto add = [&](const std::string& name, const Trace& t) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":" + Quoted(name) + ",\"points\":[[" + std::to_string(from) + "," + std::to_string(t.At(from)) + "]";
    auto it = std::upper_bound(t.points.begin(), t.points.end(), from,
                               [](Time x, const std::pair<Time, int>& p) { return x < p.first; });
    std::size_t n = static_cast<std::size_t>(t.points.end() - it);
    // Keeps the newest points: of 5000 the first 904 are skipped. The opening point at from stays.
    if (n > kMaxPoints) it += static_cast<long>(n - kMaxPoints);
    for (; it != t.points.end(); ++it) out += ",[" + std::to_string(it->first) + "," + std::to_string(it->second) + "]";
    out += "]}";
  };
  if (auto* d = As<Dac>(FindBoard("dac"))) add("dac", d->trace());
  if (auto* s = As<Scope>(FindBoard("scope")))
    for (int i = 0; i < s->used; ++i) add(s->labels[static_cast<std::size_t>(i)], s->trace(i));
  return out + "]}";
}

// Writes the items only, with no outer brackets, because StateJson and SaveJson both set them
// inside their own list.
void Bench::AppendWires(std::string& out) const {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    for (std::size_t k = 0; k < records_[i].words.size(); ++k) {
      if (k > 0) out += ',';
      out += Quoted(records_[i].words[k]);
    }
    out += ']';
  }
}

std::string Bench::SaveJson() const {
  std::string out = "{\"bench\":1,\"devices\":[";
  bool first = true;
  for (const auto& d : bus_.devices()) {
    // Devices without ports are not listed as chips. Boards come back from their lines under
    // "wires".
    if (d->PortCount() == 0) continue;
    if (!first) out += ',';
    first = false;
    const auto* t = As<const I8253>(d.get());
    out += "{\"chip\":\"" + std::string(t == nullptr ? "8255" : t->is8254() ? "8254" : "8253") + "\",\"port\":\"" +
           Hex2(static_cast<unsigned>(d->port())) + "\"";
    if (t != nullptr) out += ",\"hz\":" + std::to_string(t->hz());
    out += '}';
  }
  out += "],\"wires\":[";
  AppendWires(out);
  out += "],\"inputs\":{";
  std::vector<std::string> inputs;
  // The names and values are those SetInput takes, so LoadJson can hand them straight back. Knobs
  // at 0 and keys that are up are left out.
  if (auto* s = As<Switches>(FindBoard("switches"))) inputs.push_back("\"switches\":\"" + Hex2(s->value()) + "\"");
  if (auto* a = As<Adc>(FindBoard("adc")))
    for (int c = 0; c < 8; ++c)
      if (a->knob(c) != 0) inputs.push_back("\"knob" + std::to_string(c) + "\":\"" + Hex2(a->knob(c)) + "\"");
  if (auto* k = As<Keys>(FindBoard("keys")))
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (k->down(r, c)) inputs.push_back("\"key" + std::to_string(r) + std::to_string(c) + "\":1");
  for (std::size_t i = 0; i < inputs.size(); ++i) out += (i > 0 ? "," : "") + inputs[i];
  return out + "}}";
}

// Checks the shape of the file and turns it into command words; whether a chip, pin or value is
// acceptable is left to the commands. The lines go in as devices, wires, inputs, because each kind
// needs the ones before it, whatever the order in the file.
std::string Bench::LoadJson(std::string_view text) {
  json::Value root;
  if (std::string e = json::Parse(text, root); !e.empty()) return "the bench file is not JSON: " + e;
  if (root.kind != json::Value::kObject) return "the bench file is not a JSON object";
  for (const auto& [key, v] : root.members)
    if (key != "bench" && key != "devices" && key != "wires" && key != "inputs")
      return "the bench file has an unknown key " + Quoted(key) + " (bench, devices, wires, inputs)";
  const json::Value* format = root.Get("bench");
  if (format == nullptr || format->kind != json::Value::kNumber || format->number != 1)
    return "the bench file needs \"bench\":1";
  // The file as command lines: an input is a `set` by the grader's name.
  std::vector<std::vector<std::string>> lines;
  if (const json::Value* devices = root.Get("devices")) {
    if (devices->kind != json::Value::kArray) return "\"devices\" is a list";
    for (const json::Value& d : devices->items) {
      const json::Value* chip = d.Get("chip");
      const json::Value* port = d.Get("port");
      const json::Value* hz = d.Get("hz");
      if (d.kind != json::Value::kObject || chip == nullptr || chip->kind != json::Value::kString || port == nullptr ||
          port->kind != json::Value::kString)
        return "a device is {\"chip\":\"8255\",\"port\":\"80\"} (and \"hz\" for a timer)";
      for (const auto& [key, v] : d.members)
        if (key != "chip" && key != "port" && key != "hz") return "a device has an unknown key " + Quoted(key);
      lines.push_back({"device", chip->text, port->text});
      if (hz != nullptr) {
        if (hz->kind != json::Value::kNumber) return "a device's \"hz\" is a number";
        // The cast drops a fraction, so 1500.7 becomes "1500"; AddDevice then checks the range.
        lines.back().push_back(std::to_string(static_cast<long long>(hz->number)));
      }
    }
  }
  if (const json::Value* wires = root.Get("wires")) {
    if (wires->kind != json::Value::kArray) return "\"wires\" is a list";
    for (const json::Value& r : wires->items) {
      lines.push_back({"wire"});
      if (r.kind != json::Value::kArray) return "a wire is a list of words, such as [\"leds\",\"8255@80.A\"]";
      for (const json::Value& word : r.items) {
        if (word.kind != json::Value::kString) return "a wire is a list of words, such as [\"leds\",\"8255@80.A\"]";
        lines.back().push_back(word.text);
      }
    }
  }
  if (const json::Value* inputs = root.Get("inputs")) {
    if (inputs->kind != json::Value::kObject) return "\"inputs\" is an object";
    for (const auto& [key, v] : inputs->members) {
      if (v.kind != json::Value::kString && v.kind != json::Value::kNumber)
        return "the input " + Quoted(key) + " is a text or a number";
      lines.push_back({"", key, v.kind == json::Value::kString ? v.text : std::to_string(static_cast<long long>(v.number))});
    }
  }
  // The lines on a bench apart first; this one, whose bus the processor
  // holds, takes them only when every one went.
  auto apply = [&lines](Bench& b) {
    for (const auto& w : lines)
      if (std::string e = w[0].empty() ? b.SetInput(w[1], w[2]) : b.Command(w); !e.empty()) return e;
    return std::string();
  };
  // The trial has a bus of its own, so a line that fails there returns before this bench has lost
  // anything.
  Bench fresh;
  if (std::string e = apply(fresh); !e.empty()) return e;
  bus_.Clear();
  records_.clear();
  return apply(*this);
}

// Reads the file in pieces and passes the text to LoadJson, putting the path in front of any
// message.
std::string Bench::LoadFile(const std::string& path) {
  // C's streams: the page's build has no files, and no use for iostreams.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "cannot read " + path;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    // Stops soon after the limit, so a huge file is not read whole: the text goes over by one
    // buffer at most, enough for the size check below to see it.
    if (text.size() > kMaxFile) break;
  }
  // Read before fclose, since the stream can't be asked afterwards. A read error also ends the
  // loop above, and would otherwise look like the end of the file.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return "cannot read " + path;
  if (text.size() > kMaxFile) return path + ": a bench file is at most 1 MB";
  if (std::string e = LoadJson(text); !e.empty()) return path + ": " + e;
  return {};
}

}  // namespace lab

#include "grade/task.h"

#include <cmath>
#include <cstdio>

#include "lab/bench.h"
#include "text/number_text.h"

namespace grade {

std::string_view RegName(Reg r) {
  static constexpr std::string_view kNames[] = {"A",  "B",  "C",  "D", "E", "H", "L",  "BC",
                                                "DE", "HL", "SP", "S", "Z", "AC", "P", "CY"};
  return kNames[static_cast<int>(r)];
}

bool CountCheck::Holds(int64_t found) const {
  switch (op) {
    case Op::kLe: return found <= value;
    case Op::kLt: return found < value;
    case Op::kGe: return found >= value;
    case Op::kGt: return found > value;
    case Op::kEq: return found == value;
    case Op::kNear: {
      const double allowed = percent ? std::fabs(static_cast<double>(value)) * tolerance / 100.0 : tolerance;
      return std::fabs(static_cast<double>(found - value)) <= allowed;
    }
  }
  return false;
}

double Task::MaxScore() const {
  double total = 0;
  for (const Case& c : cases) total += c.points;
  return total;
}

std::string Task::ShownName(std::size_t caseIndex) const {
  const Case& c = cases[caseIndex];
  if (!c.hidden) return c.name;
  std::size_t n = 0;
  for (std::size_t i = 0; i <= caseIndex; ++i)
    if (cases[i].hidden) ++n;
  return "hidden case " + std::to_string(n);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseHexNumber(std::string_view text, uint32_t max, uint32_t& out) {
  text = Trim(text);
  if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) text.remove_suffix(1);
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool ParseByteList(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ',') ++j;
    uint32_t v;
    const std::string_view word = text.substr(i, j - i);
    if (word.size() > 3 || !ParseHexNumber(word, 0xFF, v)) return false;
    out.push_back(static_cast<uint8_t>(v));
    i = j;
  }
  return !out.empty();
}

bool ParseRange(std::string_view text, AddressRange& out) {
  const std::size_t dots = text.find("..");
  uint32_t from, to;
  if (dots == std::string_view::npos) {
    if (!ParseHexNumber(text, 0xFFFF, from)) return false;
    to = from;
  } else if (!ParseHexNumber(text.substr(0, dots), 0xFFFF, from) ||
             !ParseHexNumber(text.substr(dots + 2), 0xFFFF, to) || to < from) {
    return false;
  }
  out.from = static_cast<uint16_t>(from);
  out.to = static_cast<uint16_t>(to);
  return true;
}

bool ParseCountCheck(std::string_view text, CountCheck& out) {
  CountCheck c;
  c.text = std::string(Trim(text));
  std::string_view s = Trim(text);
  static constexpr std::pair<std::string_view, CountCheck::Op> kOps[] = {
      {"<=", CountCheck::Op::kLe}, {">=", CountCheck::Op::kGe}, {"==", CountCheck::Op::kEq},
      {"<", CountCheck::Op::kLt},  {">", CountCheck::Op::kGt},  {"=", CountCheck::Op::kEq}};
  for (const auto& [word, op] : kOps) {
    if (s.substr(0, word.size()) == word) {
      c.op = op;
      s = Trim(s.substr(word.size()));
      break;
    }
  }
  auto number = [](std::string_view digits, int64_t& v) {
    if (digits.empty() || digits.size() > 15) return false;
    v = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return false;
      v = v * 10 + (ch - '0');
    }
    return true;
  };
  const std::size_t pm = s.find("+-");
  if (pm == std::string_view::npos) {
    if (!number(s, c.value)) return false;
  } else {
    if (c.op != CountCheck::Op::kEq || !number(Trim(s.substr(0, pm)), c.value)) return false;
    std::string_view tol = Trim(s.substr(pm + 2));
    c.op = CountCheck::Op::kNear;
    if (!tol.empty() && tol.back() == '%') {
      c.percent = true;
      tol = Trim(tol.substr(0, tol.size() - 1));
    }
    // A tolerance may have a fraction: "0.5%".
    const std::size_t dot = tol.find('.');
    int64_t whole = 0, frac = 0;
    if (!number(tol.substr(0, dot), whole)) return false;
    double scale = 1;
    if (dot != std::string_view::npos) {
      if (!number(tol.substr(dot + 1), frac)) return false;
      for (std::size_t k = dot + 1; k < tol.size(); ++k) scale *= 10;
    }
    c.tolerance = static_cast<double>(whole) + static_cast<double>(frac) / scale;
  }
  out = std::move(c);
  return true;
}

std::string AddressText(uint16_t a) { return numtext::HexText(a, 4) + "H"; }

std::string ByteText(uint8_t b) {
  return numtext::HexText(b, 2);
}

std::string BytesText(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += ByteText(b);
  }
  return s;
}

namespace {

using Kind = Node::Kind;

// Reads the tree; the first problem is kept and every later step gives up.
class Reader {
 public:
  TaskError error;
  bool failed = false;

  bool Fail(const Node& at, std::string message) {
    if (!failed) {
      failed = true;
      error.line = at.line;
      error.message = std::move(message);
    }
    return false;
  }

  // Every member of `table` must be one of `known`.
  bool OnlyKeys(const Node& table, std::initializer_list<std::string_view> known, std::string_view where) {
    for (const auto& [k, v] : table.members) {
      bool ok = false;
      for (std::string_view name : known) ok = ok || k == name;
      if (!ok) {
        std::string list;
        for (std::string_view name : known) list += (list.empty() ? "" : ", ") + std::string(name);
        return Fail(v, "unknown key '" + k + "' in " + std::string(where) + " (known: " + list + ")");
      }
    }
    return true;
  }

  bool Want(const Node& v, Kind kind, std::string_view what) {
    if (v.kind == kind) return true;
    Node want;
    want.kind = kind;
    return Fail(v, std::string(what) + " must be " + std::string(want.KindName()) + ", not " + std::string(v.KindName()));
  }

  bool Hex(const Node& v, uint32_t max, std::string_view what, uint32_t& out) {
    if (!Want(v, Kind::kString, what)) return false;
    if (ParseHexNumber(v.text, max, out)) return true;
    return Fail(v, std::string(what) + ": '" + v.text + "' is not " +
                       (max == 0xFF ? "a byte" : "an address") + " (hexadecimal, as \"" +
                       (max == 0xFF ? "3E" : "2050H") + "\")");
  }

  // { "2050H" = "12 34", ... }
  bool Blocks(const Node& table, std::string_view what, std::vector<ByteBlock>& out) {
    if (!Want(table, Kind::kTable, what)) return false;
    for (const auto& [k, v] : table.members) {
      uint32_t a;
      if (!ParseHexNumber(k, 0xFFFF, a)) return Fail(v, std::string(what) + ": '" + k + "' is not an address (as \"2050H\")");
      if (!Want(v, Kind::kString, std::string(what) + " at " + k)) return false;
      ByteBlock b;
      b.address = static_cast<uint16_t>(a);
      if (!ParseByteList(v.text, b.bytes))
        return Fail(v, std::string(what) + " at " + k + ": '" + v.text + "' is not a list of bytes (as \"9A 87\")");
      if (a + b.bytes.size() > 0x10000) return Fail(v, std::string(what) + " at " + k + " runs past FFFFH");
      out.push_back(std::move(b));
    }
    return true;
  }

  // { "80H" = "01 02" }: port and bytes; `single` wants one byte a port.
  bool Ports(const Node& table, std::string_view what, bool single, std::vector<PortBytes>& out) {
    if (!Want(table, Kind::kTable, what)) return false;
    for (const auto& [k, v] : table.members) {
      uint32_t p;
      if (!ParseHexNumber(k, 0xFF, p)) return Fail(v, std::string(what) + ": '" + k + "' is not a port (as \"80H\")");
      if (!Want(v, Kind::kString, std::string(what) + " of port " + k)) return false;
      PortBytes pb;
      pb.port = static_cast<uint8_t>(p);
      if (!ParseByteList(v.text, pb.bytes) || (single && pb.bytes.size() != 1))
        return Fail(v, std::string(what) + " of port " + k + ": '" + v.text + "' is not " +
                           (single ? "one byte (as \"5A\")" : "a list of bytes (as \"01 02\")"));
      out.push_back(std::move(pb));
    }
    return true;
  }

  // Registers, pairs and flags; `flagsOnly` for expect.flags.
  bool Regs(const Node& table, std::string_view what, bool flagsOnly, CpuModel model, std::vector<RegValue>& out) {
    if (!Want(table, Kind::kTable, what)) return false;
    for (const auto& [k, v] : table.members) {
      int found = -1;
      for (int r = flagsOnly ? static_cast<int>(Reg::kS) : 0; r <= static_cast<int>(Reg::kCY); ++r)
        if (RegName(static_cast<Reg>(r)) == k) found = r;
      if (found < 0)
        return Fail(v, "unknown " + std::string(flagsOnly ? "flag" : "register") + " '" + k + "' in " +
                           std::string(what) + (flagsOnly ? " (S Z AC P CY)" : " (A B C D E H L, BC DE HL, SP, flags S Z AC P CY)"));
      const Reg r = static_cast<Reg>(found);
      if (r == Reg::kSP && model == CpuModel::kKit)
        return Fail(v, std::string(what) + ": the kit's model has no SP (its stacks are its own); use model = \"8085\"");
      RegValue rv;
      rv.reg = r;
      if (IsFlag(r)) {
        if (v.kind == Kind::kBool) {
          rv.value = v.boolean ? 1 : 0;
        } else if (v.kind == Kind::kInteger && (v.integer == 0 || v.integer == 1)) {
          rv.value = static_cast<uint16_t>(v.integer);
        } else {
          return Fail(v, std::string(what) + ": flag " + k + " must be 0 or 1");
        }
      } else {
        uint32_t x;
        if (!Hex(v, IsWide(r) ? 0xFFFF : 0xFF, std::string(what) + " " + k, x)) return false;
        rv.value = static_cast<uint16_t>(x);
      }
      out.push_back(rv);
    }
    return true;
  }

  bool Count(const Node& v, std::string_view what, std::optional<CountCheck>& out) {
    CountCheck c;
    if (v.kind == Kind::kInteger && v.integer >= 0) {
      c.value = v.integer;
      c.text = std::to_string(v.integer);
      out = c;
      return true;
    }
    if (!Want(v, Kind::kString, what)) return false;
    if (!ParseCountCheck(v.text, c))
      return Fail(v, std::string(what) + ": '" + v.text + "' is not a count (as \"<= 500\" or \"3072000 +- 1%\")");
    out = c;
    return true;
  }

  bool ReadExpect(const Node& e, CpuModel model, Expect& out) {
    if (!Want(e, Kind::kTable, "expect")) return false;
    if (!OnlyKeys(e, {"mem", "regs", "flags", "out", "steps", "tstates", "bench"}, "expect")) return false;
    for (const auto& [k, v] : e.members) {
      if (k == "mem" && !Blocks(v, "expect.mem", out.mem)) return false;
      if (k == "regs" && !Regs(v, "expect.regs", false, model, out.regs)) return false;
      if (k == "flags" && !Regs(v, "expect.flags", true, model, out.regs)) return false;
      if (k == "out" && !Ports(v, "expect.out", false, out.out)) return false;
      if (k == "steps" && !Count(v, "expect.steps", out.steps)) return false;
      if (k == "tstates" && !Count(v, "expect.tstates", out.tstates)) return false;
      if (k == "bench") {
        if (!Want(v, Kind::kTable, "expect.bench")) return false;
        for (const auto& [board, value] : v.members) out.bench.emplace_back(board, value);
      }
    }
    return true;
  }

  bool ReadCase(const Node& c, const Task& task, Case& out) {
    if (!Want(c, Kind::kTable, "a case")) return false;
    out.line = c.line;
    if (!OnlyKeys(c, {"name", "points", "hidden", "mem", "regs", "ports", "inputs", "expect"}, "a case")) return false;
    for (const auto& [k, v] : c.members) {
      if (k == "name") {
        if (!Want(v, Kind::kString, "name")) return false;
        out.name = v.text;
      } else if (k == "points") {
        if (v.kind == Kind::kInteger) {
          out.points = static_cast<double>(v.integer);
        } else if (v.kind == Kind::kFloat) {
          out.points = v.number;
        } else {
          return Fail(v, "points must be a number, not " + std::string(v.KindName()));
        }
        if (!(out.points >= 0) || out.points > 1e6) return Fail(v, "points must be from 0 to 1000000");
      } else if (k == "hidden") {
        if (!Want(v, Kind::kBool, "hidden")) return false;
        out.hidden = v.boolean;
      } else if (k == "mem") {
        if (!Blocks(v, "mem", out.mem)) return false;
      } else if (k == "regs") {
        if (!Regs(v, "regs", false, task.model, out.regs)) return false;
      } else if (k == "ports") {
        if (!Ports(v, "ports", true, out.ports)) return false;
      } else if (k == "inputs") {
        if (!Want(v, Kind::kTable, "inputs")) return false;
        for (const auto& [name, value] : v.members) {
          if (value.kind == Kind::kString) {
            out.inputs.emplace_back(name, value.text);
          } else if (value.kind == Kind::kInteger || value.kind == Kind::kBool) {
            out.inputs.emplace_back(name, value.kind == Kind::kBool ? (value.boolean ? "1" : "0") : std::to_string(value.integer));
          } else {
            return Fail(value, "inputs: " + name + " must be a string (\"0F\") or 0 or 1");
          }
        }
      } else if (k == "expect") {
        if (!ReadExpect(v, task.model, out.expect)) return false;
      }
    }
    if (out.name.empty()) out.name = "case " + std::to_string(task.cases.size() + 1);
    if (out.expect.Empty()) return Fail(c, "case '" + out.name + "' expects nothing: give it an expect table");
    const bool bench = !task.bench.empty() || !task.benchFile.empty();
    if (!bench && (!out.inputs.empty() || !out.expect.bench.empty()))
      return Fail(c, "case '" + out.name + "' has board inputs or expects boards, but the task has no bench");
    if ((task.stops & kStopRet) && task.model == CpuModel::kIntel8085 && task.fill == Fill::kRandom) {
      bool sp = false;
      for (const RegValue& r : out.regs) sp = sp || r.reg == Reg::kSP;
      if (!sp)
        return Fail(c, "case '" + out.name + "' ends at RET but sets no SP: with fill = \"random\" the return address "
                       "would go to a random place (set regs = { SP = \"...\" })");
    }
    return true;
  }

  bool ReadTaskTable(const Node& t, Task& task) {
    if (!Want(t, Kind::kTable, "[task]")) return false;
    if (!OnlyKeys(t, {"id", "title", "model", "entry", "stop", "max_steps", "fill", "bench", "writes"}, "[task]"))
      return false;
    for (const auto& [k, v] : t.members) {
      if (k == "id" || k == "title") {
        if (!Want(v, Kind::kString, k)) return false;
        (k == "id" ? task.id : task.title) = v.text;
      } else if (k == "model") {
        if (!Want(v, Kind::kString, "model")) return false;
        if (v.text == "8085") {
          task.model = CpuModel::kIntel8085;
        } else if (v.text == "kit") {
          task.model = CpuModel::kKit;
        } else {
          return Fail(v, "model must be \"8085\" or \"kit\", not '" + v.text + "'");
        }
      } else if (k == "entry") {
        uint32_t a;
        if (!Hex(v, 0xFFFF, "entry", a)) return false;
        task.entry = static_cast<uint16_t>(a);
      } else if (k == "stop") {
        std::vector<const Node*> words;
        if (v.kind == Kind::kString) {
          words.push_back(&v);
        } else if (v.kind == Kind::kArray) {
          for (const Node& w : v.items) words.push_back(&w);
        } else {
          return Fail(v, "stop must be a list of \"HLT\", \"RST 1\", \"RST 5\", \"RET\"");
        }
        task.stops = 0;
        for (const Node* w : words) {
          if (!Want(*w, Kind::kString, "a stop")) return false;
          if (w->text == "HLT") {
            task.stops |= kStopHlt;
          } else if (w->text == "RST 1") {
            task.stops |= kStopRst1;
          } else if (w->text == "RST 5") {
            task.stops |= kStopRst5;
          } else if (w->text == "RET") {
            task.stops |= kStopRet;
          } else {
            return Fail(*w, "unknown stop '" + w->text + "' (\"HLT\", \"RST 1\", \"RST 5\" or \"RET\")");
          }
        }
        if (task.stops == 0) return Fail(v, "stop names no way to stop");
      } else if (k == "max_steps") {
        if (!Want(v, Kind::kInteger, "max_steps")) return false;
        if (v.integer < 1 || v.integer > kMaxStepsLimit)
          return Fail(v, "max_steps must be from 1 to " + std::to_string(kMaxStepsLimit));
        task.maxSteps = v.integer;
      } else if (k == "fill") {
        if (!Want(v, Kind::kString, "fill")) return false;
        if (v.text == "zero") {
          task.fill = Fill::kZero;
        } else if (v.text == "random") {
          task.fill = Fill::kRandom;
        } else {
          return Fail(v, "fill must be \"zero\" or \"random\", not '" + v.text + "'");
        }
      } else if (k == "bench") {
        task.benchLine = v.line;
        if (v.kind == Kind::kString) {
          if (v.text.empty()) return Fail(v, "bench must name a bench file");
          task.benchFile = v.text;
        } else if (v.kind == Kind::kTable) {
          task.bench = JsonOf(v);
        } else {
          return Fail(v, "bench must be a bench file's name or a [task.bench] table, not " + std::string(v.KindName()));
        }
      } else if (k == "writes") {
        if (!Want(v, Kind::kArray, "writes")) return false;
        task.limitWrites = true;
        for (const Node& r : v.items) {
          if (!Want(r, Kind::kString, "a range of writes")) return false;
          AddressRange range;
          if (!ParseRange(r.text, range)) return Fail(r, "writes: '" + r.text + "' is not a range (as \"2052H..2053H\")");
          task.writes.push_back(range);
        }
      }
    }
    return true;
  }
};

}  // namespace

TaskRead ReadTask(const Node& root) {
  Reader r;
  TaskRead out;
  Task task;
  if (!r.OnlyKeys(root, {"format", "task", "case"}, "the task file")) {
    out.error = r.error;
    return out;
  }
  const Node* format = root.Find("format");
  if (format == nullptr) {
    r.Fail(root, "the task file has no format = 1");
  } else if (format->kind != Kind::kInteger || format->integer != 1) {
    r.Fail(*format, "format must be 1 (the only format this grader reads)");
  }
  const Node* t = root.Find("task");
  if (!r.failed && t == nullptr) r.Fail(root, "the task file has no [task] table");
  if (!r.failed) r.ReadTaskTable(*t, task);
  const Node* cases = root.Find("case");
  if (!r.failed && (cases == nullptr || cases->kind != Kind::kArray || cases->items.empty()))
    r.Fail(cases != nullptr ? *cases : root, "the task file has no [[case]]");
  if (!r.failed && cases->items.size() > kMaxCases)
    r.Fail(cases->items[kMaxCases], "a task holds at most " + std::to_string(kMaxCases) + " cases");
  if (!r.failed) {
    for (const Node& c : cases->items) {
      Case one;
      if (!r.ReadCase(c, task, one)) break;
      task.cases.push_back(std::move(one));
    }
  }
  if (r.failed) {
    out.error = r.error;
    return out;
  }
  if (task.id.empty()) task.id = "task";
  if (!task.bench.empty()) {
    std::string json = std::move(task.bench);
    if (std::optional<TaskError> e = AttachBench(task, std::move(json))) {
      out.error = *e;
      return out;
    }
  }
  out.task = std::move(task);
  return out;
}

std::optional<TaskError> AttachBench(Task& task, std::string json) {
  lab::Bench bench;
  if (std::string e = bench.LoadJson(json); !e.empty()) return TaskError{task.benchLine, "bench: " + e};
  for (const Case& c : task.cases) {
    for (const auto& [name, value] : c.inputs) {
      lab::Bench trial;
      trial.LoadJson(json);
      if (std::string e = trial.SetInput(name, value); !e.empty())
        return TaskError{c.line, "case '" + c.name + "': inputs: " + e};
    }
    for (const auto& [board, want] : c.expect.bench)
      if (bench.BoardJson(board).empty())
        return TaskError{c.line, "case '" + c.name + "': expect.bench: no board '" + board + "' on the task's bench"};
  }
  task.bench = std::move(json);
  return std::nullopt;
}

}  // namespace grade

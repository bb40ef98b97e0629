#include "debug/debugger.h"

#include <cassert>
#include <cstring>

#include "monitor/exicuter.h"
#include "i8085/i8085.h"
#include "panel/display.h"

namespace debug {

namespace {

// Journal blobs of the debugger's own.
enum : uint8_t {
  kWideModel = 1,
  kWideMonitor = 2,
  kPanelBuffer = 3,    // the output buffer of ports 18h and 19h
  kStepLabels = 4,     // the single-step panel's two labels
};

// The flags byte after the two packed parts of a step's state.
enum : uint8_t {
  kSingle = 1,
  kModelIsWide = 2,
  kMonitorIsWide = 4,
};

// The number of a regular cell key ("2000.dat"), or -1.
int CellOf(std::string_view key) {
  if (key.size() != 8 || std::memcmp(key.data() + 4, ".dat", 4) != 0) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    if (!Hexconverter::IsHexDigit(key[i])) return -1;
    v = v * 16 + Hexconverter::equiNum(key[i]);
  }
  return v;
}

std::string CellKey(uint16_t cell) { return Hexconverter::Tohexadecimal4D(cell) + ".dat"; }

void PutText(std::string& out, std::string_view t) {
  const uint32_t n = static_cast<uint32_t>(t.size());
  out.append(reinterpret_cast<const char*>(&n), 4);
  out.append(t);
}
std::string_view TakeText(std::string_view& in) {
  uint32_t n;
  std::memcpy(&n, in.data(), 4);
  const std::string_view t = in.substr(4, n);
  in.remove_prefix(4 + n);
  return t;
}

// What a cell entry reads as: Load's widening, "00" when there is none.
std::string_view Visible(const engine::PrefEntry* e) {
  if (e == nullptr || e->isInt || e->text.size() != 2) return "00";
  return e->text;
}

}  // namespace

Debugger::Debugger(Exicuter& x, Display& d, Dat& dat, engine::PrefStore& store)
    : x_(x),
      d_(d),
      dat_(dat),
      store_(store),
      breakpoints_(store),
      model_(x),
      exact_(x),
      monitor_(x, d),
      exactBytes_(exact_.Size()),
      modelBytes_(model_.Size()),
      monitorBytes_(monitor_.Size()),
      history_(exactBytes_ + modelBytes_ + monitorBytes_ + 4),
      kitWord_(exactBytes_ / 4),
      monitorWord_((exactBytes_ + modelBytes_) / 4),
      flagWord_((exactBytes_ + modelBytes_ + monitorBytes_) / 4) {
  assert(KitModelState::RunStepLayout(kitWord_, monitorWord_, flagWord_));
  chain_.model = &model_;
  chain_.history = &history_;
  chain_.hooks = this;
  chain_.monitor = &monitor_;
}

ModelState& Debugger::Model() {
  if (x_.model == CpuModel::kIntel8085) return exact_;
  return model_;
}

Debugger::~Debugger() = default;

void Debugger::Start() { breakpoints_.Load(); }

void Debugger::Say(std::string text) {
  message_ = std::move(text);
  if (debugmsg != nullptr) debugmsg->SetText(message_);
}

void Debugger::SetRecording(bool on) {
  chain_.Break();
  recording_ = on;
  if (!on) history_.Clear();
}

// ---- The hooks -------------------------------------------------------------

// A step's state: the exact model's part, the kit model's, the monitor's,
// then the flags word.
void Debugger::OpenStep(bool single) {
  uint8_t* slot = history_.NextState();
  const std::size_t e = exactBytes_;
  const std::size_t m = modelBytes_;
  const std::size_t n = monitorBytes_;
  uint8_t flags = single ? kSingle : 0;
  newestModelWide_ = !model_.Save(slot + e, wideModel_);
  if (newestModelWide_) {
    flags |= kModelIsWide;
    newestWide_ = wideModel_;
  }
  // No step of the kit's model changes the exact model's part: it is the
  // newest step's while nothing else has changed it since.
  const bool keepExact = exactPartKept_ && !history_.empty() && x_.model == CpuModel::kKit &&
                         x_.exactChanges() == exactChangesSeen_;
  if (keepExact) {
    // Once kept, the part is the same in both of the history's state
    // buffers (this one's and the newest's): nothing to copy then.
    if (!exactInBoth_) history_.KeepFromNewest(e);
    exactInBoth_ = true;
  } else {
    exact_.Save(slot, wideExact_);
    exactInBoth_ = false;
  }
  exactPartKept_ = x_.model == CpuModel::kKit;
  exactChangesSeen_ = x_.exactChanges();
  if (!monitor_.Save(slot + e + m, wideMonitor_)) flags |= kMonitorIsWide;
  newestMonitorWide_ = (flags & kMonitorIsWide) != 0;
  monitorTouched_ = false;
  const uint32_t flagWord = flags;
  std::memcpy(slot + e + m + n, &flagWord, 4);
  history_.Open(keepExact ? e : 0);
  if (flags & kModelIsWide) history_.Blob(kWideModel, wideModel_);
  if (flags & kMonitorIsWide) history_.Blob(kWideMonitor, wideMonitor_);
}

void Debugger::BeforeQuickStep() {
  // The exact model's tight loop: its registers and the monitor's fields
  // change, the kit model's part cannot (the texts and the pointer only
  // mirror the registers, and a step back mirrors them again), so it is the
  // newest step's.
  chain_.Break();
  exactPartKept_ = false;
  exactInBoth_ = false;
  if (history_.empty() || !lastKitPartKept_) {
    lastKitPartKept_ = true;
    OpenStep(false);
    return;
  }
  uint8_t* slot = history_.NextState();
  const std::size_t e = exactBytes_;
  const std::size_t m = modelBytes_;
  const std::size_t n = monitorBytes_;
  history_.KeepFromNewest(m, e);
  exact_.Save(slot, wideExact_);
  uint8_t flags = 0;
  if (monitorTouched_ || newestMonitorWide_) {
    // An OUT to the panel's ports changed the fields since.
    if (!monitor_.Save(slot + e + m, wideMonitor_)) flags |= kMonitorIsWide;
    newestMonitorWide_ = (flags & kMonitorIsWide) != 0;
    monitorTouched_ = false;
  } else {
    history_.KeepFromNewest(n, e + m);
    monitor_.SaveCycles(slot + e + m);
  }
  // The kept part's wide form, if it had one, is the newest step's too.
  if (newestModelWide_) flags |= kModelIsWide;
  const uint32_t flagWord = flags;
  std::memcpy(slot + e + m + n, &flagWord, 4);
  history_.Open(m, e);
  if (flags & kModelIsWide) history_.Blob(kWideModel, newestWide_);
  if (flags & kMonitorIsWide) history_.Blob(kWideMonitor, wideMonitor_);
}

bool Debugger::BeforeRunStep() { return RunStep(); }

bool Debugger::BeforeRunStepAfter(int previous) {
  // The run's steps one after the other: the newest step is the one
  // before, nothing stops here, and only what its instruction changes is
  // looked at.
  if (chain_.chained && previous >= 0 && model_.OpenChainedStep(history_, previous)) return true;
  return RunStep();
}

StepHooks::RunSteps Debugger::RunStepsAfter() {
#if defined(__EMSCRIPTEN__)
  // The page takes every step through BeforeRunStepAfter: one copy of the
  // chained step's code, not one for each instruction's fields.
  return StepHooks::RunStepsAfter();
#else
  return {KitModelState::ChainedRunSteps(), &chain_};
#endif
}

__attribute__((noinline)) bool Debugger::RunStep() {
  lastKitPartKept_ = false;
  chain_.Break();
  monitorTouched_ = false;
  // No breakpoint, target or skip: nothing to look at the counter for.
  if (Debugger::NeedsEveryStep()) {
    const int32_t pc = Model().ProgramCounter();
    if (skipNext_) {
      skipNext_ = false;
    } else if (pc >= 0 && pc <= 0xFFFF &&
               (breakpoints_.Has(static_cast<uint16_t>(pc)) || pc == runTo_ ||
                (pc == overReturn_ && !Deeper(Model().CallDepth(), overDepth_)))) {
      StopHere();
      return false;
    }
  }
  if (recording_ && !OpenRunStep()) OpenStep(false);
  return true;
}

bool Debugger::OpenRunStep() {
  if (x_.model != CpuModel::kKit || history_.empty() || !exactPartKept_ || x_.exactChanges() != exactChangesSeen_)
    return false;
  // Everything but the exact model's part, which no step of the kit's
  // model changes (exactChanges says what else did).
  if (!model_.OpenRunStep(history_, monitor_)) return false;
  newestModelWide_ = false;
  newestMonitorWide_ = false;
  // The next run step may follow this one directly, without a look at the
  // counter: nothing sets a breakpoint or a stop during an instruction.
  chain_.chained = !Debugger::NeedsEveryStep();
  return true;
}

void Debugger::BeforeSingleStep() {
  chain_.Break();
  changed_.fill(0);
  // A message of the debugger's stands until the kit moves on.
  if (!message_.empty()) Say("");
  if (!recording_) return;
  OpenStep(true);
  // The labels as they stand: a single step is undone to exactly the
  // panel it started from, even one that no step has refreshed yet.
  std::string labels;
  for (const engine::Label* l : PanelLabels()) PutText(labels, l ? std::string_view(l->text()) : std::string_view());
  history_.Blob(kStepLabels, labels);
}

void Debugger::SessionStarted() {
  chain_.Break();
  if (!message_.empty()) Say("");
  history_.Clear();
  resumable_ = false;
  skipNext_ = false;
  ClearTargets();
  changed_.fill(0);
}

bool Debugger::ContinueRun() {
  if (!resumable_) return false;
  Resume(true);
  return true;
}

void Debugger::ConsoleAppended() {
  if (Journaling()) history_.ConsoleLine();
}

void Debugger::ConsoleDropping(std::string_view line) {
  if (Journaling()) history_.ConsoleDrop(line);
}

void Debugger::BeforePortWrite(int port) {
  // The panel's ports change the monitor's fields.
  if (port == 0x18 || port == 0x19) chain_.Break();
  if (!Journaling()) return;
  const std::optional<std::string>& old = x_.port_address[static_cast<std::size_t>(port & 0xFF)];
  history_.Port(static_cast<uint8_t>(port), old.has_value(), old ? std::string_view(*old) : std::string_view());
  if (port == 0x18 || port == 0x19) {
    monitorTouched_ = true;
    std::string buffer;
    PutText(buffer, d_.wholecode);
    buffer.append(reinterpret_cast<const char*>(&d_.pos), 4);
    buffer.push_back(d_.isleftenty ? 1 : 0);
    history_.Blob(kPanelBuffer, buffer);
  }
}

void Debugger::BeforeCellWrite(uint16_t cell, CellState before, std::string_view value) {
  if (before.kind == CellState::kOther) {
    OddCellWrite(cell, value);
    return;
  }
  const bool had = before.kind == CellState::kText;
  const bool same = had && before.text[0] == value[0] && before.text[1] == value[1];
  const bool looksSame = same || (!had && value[0] == '0' && value[1] == '0');
  if (!looksSame) MarkChanged(cell);
  if (!Journaling() || same) return;
  if (had) {
    history_.CellText(cell, before.text[0], before.text[1]);
  } else {
    history_.CellAbsent(cell);
  }
}

// An entry under the cell's key that no write of the kit makes (an
// integer, a text of another length): the store has it.
[[gnu::noinline]] void Debugger::OddCellWrite(uint16_t cell, std::string_view value) {
  const engine::PrefEntry* old = store_.FindCell(cell);
  if (old == nullptr) {
    BeforeCellWrite(cell, CellState{}, value);
    return;
  }
  if (Visible(old) != value) MarkChanged(cell);
  BeforeEntryWrite(CellKey(cell), value);
}

void Debugger::BeforeEntryWrite(std::string_view key, std::string_view value) {
  if (!Journaling()) return;
  const engine::PrefEntry* old = store_.Find(key);
  if (old == nullptr) {
    history_.Entry(key, false, false, 0, {});
  } else if (!old->isInt && old->text == value) {
    return;
  } else {
    history_.Entry(key, true, old->isInt, old->intValue, old->text);
  }
}

void Debugger::BeforeDeleteAll() {
  chain_.Break();
  history_.Clear();
  breakpoints_.Forget();
  resumable_ = false;
  skipNext_ = false;
  ClearTargets();
}

// ---- Stopping and continuing -------------------------------------------------

std::array<engine::Label*, 10> Debugger::PanelLabels() const {
  return {x_.snglstpexctlog, x_.nextdat, x_.Ae, x_.Be, x_.Ce, x_.De, x_.Ee, x_.He, x_.Le, x_.Flge};
}

void Debugger::ShowSingleStepLabels() {
  // As SS GO and STEP write them, but read without creating a cell.
  const int32_t p = x_.pointer;
  if (x_.snglstpexctlog)
    x_.snglstpexctlog->SetText(Hexconverter::Tohexadecimal(p) + std::string(19, ' ') + dat_.Peek(Hexconverter::Tohexadecimal(p)));
  if (x_.nextdat)
    x_.nextdat->SetText(dat_.Peek(Hexconverter::Tohexadecimal(p + 1)) + "       ,       " +
                        dat_.Peek(Hexconverter::Tohexadecimal(p + 2)));
}

void Debugger::StopHere() {
  chain_.Break();
  x_.RunExecute = false;
  // EXEC continues from here; GO first starts a new run.
  x_.gochk = false;
  if (x_.prgmrunblock) x_.prgmrunblock->SetActive(false);
  if (x_.singlerunpannel) x_.singlerunpannel->SetActive(true);
  d_.MemMode = true;
  d_.MemDisp = "JOCK";
  d_.DatDisp = "ER";
  ShowSingleStepLabels();
  x_.Setval();
  resumable_ = true;
  skipNext_ = false;
  ClearTargets();
}

void Debugger::Resume(bool skipFirst) {
  chain_.Break();
  resumable_ = false;
  skipNext_ = skipFirst;
  changed_.fill(0);
  // As EXEC after GO starts a run: a halt that was executed is executed
  // again (the counter stays on it).
  x_.errorend = false;
  x_.compileSucess = false;
  if (x_.prgmrunblock) x_.prgmrunblock->SetActive(true);
  x_.RunExecute = true;
}

void Debugger::ClearTargets() {
  runTo_ = -1;
  overReturn_ = -1;
  overDepth_ = -1;
}

void Debugger::EndStepping() {
  resumable_ = false;
  ClearTargets();
}

bool Debugger::Over() {
  if (x_.RunExecute) {
    Say("Step over: a run is in progress; stop it or wait for a breakpoint first.");
    return false;
  }
  Say("");
  ModelState& model = Model();
  const int32_t pc = x_.pointer;
  int length = 0;
  if (pc >= 0 && pc <= 0xFFFF) {
    const std::string op = dat_.PeekCell(static_cast<uint16_t>(pc));
    if (op.size() == 2 && Hexconverter::IsHexDigit(op[0]) && Hexconverter::IsHexDigit(op[1]))
      length = model.CallLength(Hexconverter::equiNum(op[0]) * 16 + Hexconverter::equiNum(op[1]));
  }
  const int64_t depth = model.CallDepth();
  x_.snglnext();
  if (length > 0 && Deeper(model.CallDepth(), depth)) {
    // The call was taken: run until it has returned.
    overReturn_ = pc + length;
    overDepth_ = depth;
    Resume(false);
  }
  return true;
}

bool Debugger::PageStep(bool over) {
  const char* what = over ? "Step over" : "Step";
  if (x_.RunExecute) {
    Say(std::string(what) + ": a run is in progress; stop it or wait for a breakpoint first.");
    return false;
  }
  if (x_.singlerunpannel == nullptr || !x_.singlerunpannel->active()) {
    Say(std::string(what) + ": nothing to step yet. Start single stepping first: SS GO, the start address, "
        "then Step; or stop a run at a breakpoint.");
    return false;
  }
  if (over) return Over();
  Say("");
  x_.snglnext();
  return true;
}

bool Debugger::RunTo(uint16_t address) {
  if (x_.RunExecute) {
    Say("Run to here: a run is in progress; stop it or wait for a breakpoint first.");
    return false;
  }
  Say("");
  ClearTargets();
  runTo_ = address;
  Resume(true);
  return true;
}

bool Debugger::SetRegister(std::string_view name, std::string_view value) {
  chain_.Break();
  if (x_.RunExecute) {
    Say("Registers can be changed between steps, not during a run.");
    return false;
  }
  if (const i8085::Registers* exact = x_.exactRegisters()) return SetExactRegister(*exact, name, value);
  ShortText* regs[] = {&x_.A, &x_.B, &x_.C, &x_.D, &x_.E, &x_.H, &x_.L};
  const char* regNames[] = {"A", "B", "C", "D", "E", "H", "L"};
  int32_t* flags[] = {&x_.Sign, &x_.Zero, &x_.AxCy, &x_.Par, &x_.Car};
  const char* flagNames[] = {"S", "Z", "AC", "P", "CY"};
  for (int i = 0; i < 7; ++i) {
    if (name != regNames[i]) continue;
    std::string v;
    for (char c : value) v += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    if (v.empty() || v.size() > 2 || !Hexconverter::IsHexDigit(v[0]) || !Hexconverter::IsHexDigit(v.back())) {
      Say("Register " + std::string(name) + " takes one or two hexadecimal digits.");
      return false;
    }
    *regs[i] = Hexconverter::hexformatter2d(v);
    x_.Setval();
    Say("");
    return true;
  }
  for (int i = 0; i < 5; ++i) {
    if (name != flagNames[i]) continue;
    if (value != "0" && value != "1") {
      Say("Flag " + std::string(name) + " is 0 or 1.");
      return false;
    }
    *flags[i] = value == "1" ? 1 : 0;
    x_.Setval();
    Say("");
    return true;
  }
  Say("There is no register " + std::string(name) + ".");
  return false;
}

bool Debugger::SetExactRegister(const i8085::Registers& now, std::string_view name, std::string_view value) {
  i8085::Registers r = now;
  const std::pair<const char*, int> regs[] = {{"A", i8085::kA}, {"B", i8085::kB}, {"C", i8085::kC}, {"D", i8085::kD},
                                              {"E", i8085::kE}, {"H", i8085::kH}, {"L", i8085::kL}};
  const std::pair<const char*, uint8_t> flags[] = {
      {"S", i8085::kS}, {"Z", i8085::kZ}, {"AC", i8085::kAC}, {"P", i8085::kP}, {"CY", i8085::kCY}};
  for (const auto& [n, i] : regs) {
    if (name != n) continue;
    int v = 0;
    if (value.empty() || value.size() > 2) v = -1;
    for (char c : value) {
      const char u = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
      if (!Hexconverter::IsHexDigit(u)) v = -1;
      if (v >= 0) v = v * 16 + Hexconverter::equiNum(u);
    }
    if (v < 0) {
      Say("Register " + std::string(name) + " takes one or two hexadecimal digits.");
      return false;
    }
    r.r[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
    x_.RestoreExact(r);
    x_.Setval();
    Say("");
    return true;
  }
  for (const auto& [n, bit] : flags) {
    if (name != n) continue;
    if (value != "0" && value != "1") {
      Say("Flag " + std::string(name) + " is 0 or 1.");
      return false;
    }
    r.r[i8085::kF] = static_cast<uint8_t>(value == "1" ? (r.r[i8085::kF] | bit) : (r.r[i8085::kF] & ~bit));
    x_.RestoreExact(r);
    x_.Setval();
    Say("");
    return true;
  }
  Say("There is no register " + std::string(name) + ".");
  return false;
}

// ---- Stepping back -------------------------------------------------------------

void Debugger::Apply(const DeltaView& d) {
  switch (d.kind) {
    case Delta::kCellAbsent:
      store_.Erase(CellKey(d.cell));
      MarkChanged(d.cell);
      break;
    case Delta::kCellText:
      store_.SetString(CellKey(d.cell), d.text);
      MarkChanged(d.cell);
      break;
    case Delta::kEntry: {
      if (!d.had) {
        store_.Erase(d.key);
      } else if (d.isInt) {
        store_.SetInt(d.key, d.intValue);
      } else {
        store_.SetString(d.key, d.text);
      }
      const int cell = CellOf(d.key);
      if (cell >= 0) MarkChanged(static_cast<uint16_t>(cell));
      break;
    }
    case Delta::kPort:
      if (d.had) {
        x_.port_address[d.small] = std::string(d.text);
      } else {
        x_.port_address[d.small].reset();
      }
      break;
    case Delta::kBlob: {
      std::string_view in = d.text;
      switch (d.small) {
        case kWideModel: wideModel_.assign(d.text); break;
        case kWideMonitor: wideMonitor_.assign(d.text); break;
        case kPanelBuffer:
          d_.wholecode.assign(TakeText(in));
          std::memcpy(&d_.pos, in.data(), 4);
          d_.isleftenty = in[4] != 0;
          break;
        case kStepLabels:
          for (engine::Label* l : PanelLabels()) {
            const std::string_view text = TakeText(in);
            if (l) l->SetText(text);
          }
          x_.ForgetPanel();
          break;
      }
      break;
    }
    case Delta::kState: break;
    case Delta::kConsoleLine:
    case Delta::kConsoleDrop:
      if (!consoleTaken_) {
        consoleTaken_ = true;
        consoleLines_.clear();
        const std::string& text = x_.console ? x_.console->text() : std::string();
        std::size_t at = 0;
        for (std::size_t n : x_.consoleLineLengths()) {
          consoleLines_.emplace_back(text, at, n);
          at += n;
        }
      }
      if (d.kind == Delta::kConsoleLine) {
        if (!consoleLines_.empty()) consoleLines_.pop_back();
      } else {
        consoleLines_.emplace_front(d.text);
      }
      break;
  }
}

void Debugger::FlushConsole() {
  if (!consoleTaken_) return;
  consoleTaken_ = false;
  std::string text;
  std::deque<std::size_t> lengths;
  for (const std::string& line : consoleLines_) {
    text += line;
    lengths.push_back(line.size());
  }
  consoleLines_.clear();
  x_.RestoreConsole(text, std::move(lengths));
}

void Debugger::UndoNewest(bool& single) {
  chain_.Break();
  state_.resize(history_.stateBytes());
  wideModel_.clear();
  wideMonitor_.clear();
  history_.PopNewest(state_.data(), [this](const DeltaView& d) { Apply(d); });
  exactPartKept_ = false;
  exactInBoth_ = false;
  const std::size_t e = exactBytes_;
  const std::size_t m = modelBytes_;
  const uint8_t flags = state_[e + m + monitorBytes_];
  model_.Restore(state_.data() + e, (flags & kModelIsWide) ? std::string_view(wideModel_) : std::string_view());
  exact_.Restore(state_.data(), {});
  monitor_.Restore(state_.data() + e + m, (flags & kMonitorIsWide) ? std::string_view(wideMonitor_) : std::string_view());
  single = (flags & kSingle) != 0;
}

int Debugger::Back(int n) {
  if (history_.empty()) {
    Say("Step back: nothing to undo, this is the start of the history.");
    return 0;
  }
  changed_.fill(0);
  int done = 0;
  bool single = false;
  while (done < n && !history_.empty()) {
    UndoNewest(single);
    ++done;
  }
  FlushConsole();
  ClearTargets();
  skipNext_ = false;
  if (single) {
    // Exactly the state before that STEP; only a run that was going on
    // stops here.
    x_.RunExecute = false;
    if (x_.prgmrunblock) x_.prgmrunblock->SetActive(false);
    if (x_.singlerunpannel) x_.singlerunpannel->SetActive(true);
    resumable_ = true;
  } else {
    StopHere();
  }
  if (done < n) {
    Say("Step back: " + std::to_string(done) + " of " + std::to_string(n) +
        " instructions undone; this is the start of the history.");
  } else {
    Say("");
  }
  return done;
}

}  // namespace debug

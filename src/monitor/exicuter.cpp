#include "monitor/exicuter.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "isa/opcode_rows.h"
#include "monitor/exact_model.h"
#include "shell/int_ads.h"

void Exicuter::Create() {
  ForgetPanel();
  tem_pnt.clear();
  MPstack.clear();
  compileSucess = false;
  pointer = 0;
  gochk = false;
  A = B = C = D = E = H = L = "00";
  dFlag = 0;
  b2 = b4 = b6 = 0;
  model = CpuModel::kKit;
  cycles = 0;
  exact_.reset();
  ++exactChanges_;
}

void Exicuter::Start() {
  port_address.fill(std::nullopt);
  maskstatus = "11111111";
  MPstack.emplace_back("ACBD");
  // The settings: the model and the speed the user chose last.
  const engine::PrefStore& store = dat_.store();
  if (store.GetString(kModelKey) == "8085") SetModel(CpuModel::kIntel8085, false);
  const std::string savedSpeed = store.GetString(kSpeedKey);
  if (!savedSpeed.empty()) SetSpeed(savedSpeed, false);
}

void Exicuter::Update() {
  si = Sign;
  ze = Zero;
  ax = AxCy;
  pa = Par;
  ca = Car;
  if (!RunExecute) return;
  // Nothing reads the register panel between the steps of a frame, and
  // nothing changes the registers after a step's last refresh: one refresh
  // after the frame's steps leaves the panel as a refresh in every step
  // would.
  deferRefresh_ = true;
  processor().RunFrame();
  deferRefresh_ = false;
  if (runningShowPending_) ShowPendingRunning();
}

void Exicuter::Draw() {
  // The register panel as the frame's last step left it: a frame that
  // nothing looks at leaves the refresh to the next one that is.
  if (refreshPending_) {
    refreshPending_ = false;
    Setval();
  }
}

void Exicuter::ShowPendingRunning() {
  runningShowPending_ = false;
  if (runningAt_ < 0) {
    display_->DispRunningMEM(runningAddress_, runningOpcode_);
    return;
  }
  char address[4];
  AddressChars(runningAt_, address);
  display_->DispRunningMEM(std::string_view(address, 4), runningOpcode_);
}

void Exicuter::KitProcessor::RunFrame() {
  if (x_.speed == RunSpeed::kKit) {
    // A step after the run has ended does nothing.
    x_.KitSteps(10, false);
  } else {
    x_.KitFrameAtSpeed();
  }
}

namespace {

// An instruction's T-states and length in one word: the T-states when it
// goes on to the next instruction (bits 0-7), when it branches (8-15),
// and its length (16-23).
constexpr std::array<uint32_t, 256> KitTiming() {
  constexpr opcode_rows::TStateRows t = opcode_rows::TStates(CpuModel::kKit);
  constexpr std::array<uint8_t, 256> lengths = opcode_rows::Lengths(CpuModel::kKit);
  std::array<uint32_t, 256> w{};
  for (std::size_t i = 0; i < 256; ++i) w[i] = t.base[i] | uint32_t{t.taken[i]} << 8 | uint32_t{lengths[i]} << 16;
  return w;
}
constexpr std::array<uint32_t, 256> kKitTiming = KitTiming();

}  // namespace

inline int Exicuter::KitTStates(int op, int32_t at) const {
  const uint32_t w = kKitTiming[static_cast<std::size_t>(op)];
  const int base = static_cast<int>(w & 0xFF), taken = static_cast<int>((w >> 8) & 0xFF);
  return taken != base && pointer != at + static_cast<int32_t>(w >> 16) ? taken : base;
}

void Exicuter::CountKitTStates(int op, int32_t at) {
  if (op < 0) return;
  const int t = KitTStates(op, at);
  cycles += t;
  if (lab::Bus* bus = ActiveBus()) bus->Elapse(t);
}

void Exicuter::KitSteps(int64_t n, bool untilPause) {
  assert(deferRefresh_);
  // The last step of the tight loop before, when nothing has run since
  // but the end of its frame (see QuickKitSteps).
  int carried = engine_.FollowsFrame() ? carriedOp_ : -1;
  carriedOp_ = -1;
  // The first steps of a run write its trace lines.
  for (; n > 0 && RunExecute && executionCount < kTraceLimit; --n) {
    if (untilPause && wat) return;
    carried = -1;
    updateExecute();
  }
  if (n <= 0 || !RunExecute) return;
  // The bench and the observer are wired between frames, never by a step:
  // a run without either (the common one) has a loop of its own.
  lab::Bus* const bus = ActiveBus();
  if (observeRuns_ || bus != nullptr) {
    QuickKitSteps<false>(n, untilPause, bus, -1);
  } else {
    QuickKitSteps<true>(n, untilPause, nullptr, carried);
  }
}

template <bool kPlain>
void Exicuter::QuickKitSteps(int64_t n, bool untilPause, lab::Bus* bus, int carried) {
  const bool observe = !kPlain && observeRuns_;
  while (n > 0 && RunExecute) {
    // The steps that pause, end the run or fetch past the address space
    // take updateExecute's whole way.
    if (wat) {
      if (untilPause) return;
      carried = -1;
      updateExecute();
      --n;
      continue;
    }
    if (errorend || compileSucess || static_cast<uint32_t>(pointer) > 0xFFFF) {
      carried = -1;
      updateExecute();
      --n;
      continue;
    }
    // The others are the same step with only what can happen in it, one
    // after the other until one of them ends the run, pauses it or leaves
    // the address space, or the debugger holds it. What the last of them
    // shows on the panel is kept here until they are done.
    // A debugger that neither records nor stops anywhere has nothing to
    // do before a step (it can start either only between frames).
    StepHooks* const hooks = hooks_ != nullptr && (hooks_->RecordsSteps() || hooks_->NeedsEveryStep()) ? hooks_ : nullptr;
    const StepHooks::RunSteps steps = hooks != nullptr ? hooks->RunStepsAfter() : StepHooks::RunSteps{};
    bool shown = false;
    int32_t shownAt = 0;
    uint64_t shownOpcode = 0;
    refreshPending_ = true;
    // The opcode the step before executed: in this loop, or the last one
    // of the loop before when nothing but the end of its frame has run
    // since (in a frame that directly follows it).
    int previous = carried;
    carried = -1;
    // Whether the run goes on with a step of this loop's kind.
    const auto goesOn = [this] {
      return RunExecute && !wat && !compileSucess && static_cast<uint32_t>(pointer) <= 0xFFFF;
    };
    do {
      --n;
      shown = false;
      if (hooks != nullptr && !steps.after[previous + 1](steps.context, previous)) break;
      const int32_t at = pointer;
      const uint16_t fetched = dat_.LoadWord(static_cast<uint16_t>(at));
      char opcode[2];
      std::memcpy(opcode, &fetched, 2);
      if (observe) observer_->BeforeStep(*this, false);
      previous = exe(std::string_view(opcode, 2));
      if (const int op = previous; op >= 0) {
        const int t = KitTStates(op, at);
        cycles += t;
        if (!kPlain && bus != nullptr) bus->Elapse(t);
      }
      if (observe) observer_->AfterStep(*this, false);
      if (errorend) break;
      shown = true;
      shownAt = at;
      shownOpcode = fetched | uint64_t{2} << 56;
    } while (n > 0 && goesOn());
    // The frame's steps are done and the run goes on: the next frame's
    // loop may go on from this step.
    if (kPlain && shown && n == 0 && goesOn()) carriedOp_ = previous;
    runningShowPending_ = shown;
    if (shown) {
      runningAt_ = shownAt;
      runningOpcode_.set_word(shownOpcode);
    }
  }
}

void Exicuter::RefreshPanel() {
  if (deferRefresh_) {
    refreshPending_ = true;
  } else {
    Setval();
  }
}

void Exicuter::updateExecute() {
  if (!RunExecute) return;
  if (wat) {
    // The pause counts in 32-bit floats, as the kit's clock does.
    const float now = static_cast<float>(engine_.time());
    if (!delayStarted) {
      intdelayStart = now;
      delayStarted = true;
    } else if (now >= intdelayStart + intdelay) {
      delayStarted = false;
      wat = false;
      intdelay = 0;
    }
    return;
  }
  RefreshPanel();
  // What follows writes the fields itself, or stops the run where the
  // debugger shows it: the last step's address and opcode would be
  // written over.
  runningShowPending_ = false;
  if (errorend) {
    errorend = false;
    StopExecution();
    return;
  }
  if (compileSucess) {
    display_->DatDisp = "  ";
    display_->MemDisp = "E   ";
    StopExecution();
    return;
  }
  if (pointer >= 0x10000) {
    display_->DisError("00");
    AppendConsole("\n Error: Trying to access unavailable memory: " + Hexconverter::Tohexadecimal4D(pointer));
    StopExecution();
    return;
  }
  if (hooks_ != nullptr && !hooks_->BeforeRunStep()) return;
  // The address text and the opcode text, kept on the stack: a negative
  // counter (which no instruction sets) takes the store's text path.
  char addressChars[4];
  std::string addressText;
  std::string_view address;
  char opcodeChars[2];
  std::string opcodeText;
  std::string_view opcode;
  if (pointer >= 0) {
    AddressChars(pointer, addressChars);
    address = std::string_view(addressChars, 4);
    opcode = dat_.LoadCell(static_cast<uint16_t>(pointer), opcodeChars);
  } else {
    addressText = AddressText(pointer);
    address = addressText;
    opcodeText = dat_.Load(addressText);
    opcode = opcodeText;
  }
  const int32_t at = pointer;
  if (observeRuns_) observer_->BeforeStep(*this, false);
  CountKitTStates(exe(opcode), at);
  if (observeRuns_) observer_->AfterStep(*this, false);
  RefreshPanel();
  if (executionCount < kTraceLimit) {
    ++executionCount;
    AppendTraceLine(address, opcode);
  }
  if (!errorend) ShowRunning(at, address, opcode);
}

void Exicuter::ShowRunning(int32_t at, std::string_view address, std::string_view opcode) {
  // The digits are drawn once a frame, and each step of a run writes both
  // fields whole (the address and opcode over whatever an OUT to the
  // panel's ports put there): within a frame's steps only the last one's
  // are written, after them.
  if (deferRefresh_ && address.size() <= ShortText::kMax && opcode.size() <= ShortText::kMax) {
    runningAt_ = at;
    if (at < 0) runningAddress_ = address;
    runningOpcode_ = opcode;
    runningShowPending_ = true;
  } else {
    display_->DispRunningMEM(address, opcode);
  }
}

void Exicuter::AppendTraceLine(std::string_view address, std::string_view opcode) {
  // One buffer for every trace line: it keeps its capacity.
  std::string& line = traceLine_;
  line.clear();
  line += '\n';
  line += std::to_string(executionCount);
  line += " | Executed: ";
  line += address;
  line += " | ";
  line += opcode;
  using namespace std::string_view_literals;
  const std::pair<std::string_view, const ShortText*> regs[] = {
      {" | A:"sv, &A}, {", B:"sv, &B}, {", C:"sv, &C}, {", D:"sv, &D},
      {", E:"sv, &E},  {", H:"sv, &H}, {", L:"sv, &L}};
  for (const auto& [label, reg] : regs) {
    line += label;
    line += *reg;
  }
  const std::pair<std::string_view, int32_t> flags[] = {
      {" | S:"sv, si}, {", Z:"sv, ze}, {", Ac:"sv, ax}, {", P:"sv, pa}, {", Cy:"sv, ca}};
  for (const auto& [label, value] : flags) {
    line += label;
    if (value == 0 || value == 1) {
      line += static_cast<char>('0' + value);
    } else {
      line += std::to_string(value);
    }
  }
  AppendConsole(line);
}

void Exicuter::AppendConsole(std::string_view line) {
  if (console == nullptr) return;
  console->Append(line);
  consoleLineLengths_.push_back(line.size());
  if (hooks_ != nullptr) hooks_->ConsoleAppended();
  if (consoleLineLengths_.size() > kConsoleLines) {
    if (hooks_ != nullptr) hooks_->ConsoleDropping(console->Front(consoleLineLengths_.front()));
    console->EraseFront(consoleLineLengths_.front());
    consoleLineLengths_.pop_front();
  }
}

// Setval mostly finds the labels as they are. Only Setval writes the
// register labels, so it remembers what it gave each one (a register text
// is one word) and compares the register with that.
inline void Exicuter::ShowRegister(int i, engine::Label* label, const ShortText& text) {
  if (shownLabel_[i] != label) {
    label->SetText(text);
  } else if (shownRegs_[i] != text.word()) {
    label->SetChangedText(text);
  } else {
    return;
  }
  shownRegs_[i] = text.word();
  shownLabel_[i] = label;
}

namespace {

// The flag label for each combination of the five flags (0 or 1 each),
// S first: ": S\n: Z\n: AC\n: P\n: CY".
constexpr std::size_t kFlagTextSize = 19;
struct FlagTexts {
  char text[32][kFlagTextSize];
  constexpr FlagTexts() : text() {
    for (int v = 0; v < 32; ++v) {
      for (int i = 0; i < 5; ++i) {
        char* line = text[v] + i * 4;
        line[0] = ':';
        line[1] = ' ';
        line[2] = static_cast<char>('0' + ((v >> (4 - i)) & 1));
        if (i < 4) line[3] = '\n';
      }
    }
  }
};
constexpr FlagTexts kFlagTexts;

}  // namespace

void Exicuter::Setval() {
  ShowRegister(0, Ae, A);
  ShowRegister(1, Be, B);
  ShowRegister(2, Ce, C);
  ShowRegister(3, De, D);
  ShowRegister(4, Ee, E);
  ShowRegister(5, He, H);
  ShowRegister(6, Le, L);
  // A flag is 0 or 1 by every rule of the kit (then so is their or);
  // should one ever hold anything else, show it whole.
  if (static_cast<uint32_t>(Sign | Zero | AxCy | Par | Car) > 1) {
    const int32_t flags[] = {Sign, Zero, AxCy, Par, Car};
    std::string slow;
    for (int j = 0; j < 5; ++j) {
      if (j > 0) slow += '\n';
      slow += ": " + std::to_string(flags[j]);
    }
    Flge->SetText(slow);
    shownFlagLabel_ = nullptr;
    return;
  }
  const unsigned index = static_cast<unsigned>(Sign << 4 | Zero << 3 | AxCy << 2 | Par << 1 | Car);
  if (shownFlagLabel_ == Flge && shownFlags_ == index) return;
  Flge->SetText(std::string_view(kFlagTexts.text[index], kFlagTextSize));
  shownFlagLabel_ = Flge;
  shownFlags_ = index;
}

void Exicuter::GO() {
  gochk = true;
  display_->MemMode = true;
  display_->MemDisp = "----";
  display_->DatDisp = "--";
}

void Exicuter::Fill() {
  if (!gochk) {
    if (hooks_ != nullptr && hooks_->ContinueRun()) return;
    display_->DisError("01");
    AppendConsole("\n Error: Unable to fill");
    return;
  }
  errorend = false;
  if (prgmrunblock) prgmrunblock->SetActive(true);
  std::string start = display_->MemDisp;
  for (char& c : start)
    if (c == '-') c = '0';
  StartExecution(start);
}

void Exicuter::RestoreConsole(std::string_view text, std::deque<std::size_t> lengths) {
  if (console != nullptr) console->SetText(text);
  consoleLineLengths_ = std::move(lengths);
}

void Exicuter::StartExecution(std::string_view startadress) {
  if (hooks_ != nullptr) hooks_->SessionStarted();
  if (console) console->Clear();
  consoleLineLengths_.clear();
  compileSucess = false;
  executionCount = 0;
  pointer = Hexconverter::Tointeger(startadress);
  cycles = 0;
  runStartTime_ = engine_.time();
  processor().StartAt(pointer);
  RunExecute = true;
  if (observer_ != nullptr) observer_->SessionStarted(*this);
}

void Exicuter::StopExecution() {
  RunExecute = false;
  if (prgmrunblock) prgmrunblock->SetActive(false);
  if (intAd) intAd->showAd();
}

void KitModelBoard::BeforePortWrite(int port) {
  if (monitor_.hooks_ != nullptr) monitor_.hooks_->BeforePortWrite(port);
}

void KitModelBoard::Out(int32_t port, std::string_view value) {
  if (port == 0x18) {
    monitor_.display_->setdat(value);
  } else if (port == 0x19) {
    monitor_.display_->setcont(value);
  } else if (lab::Bus* bus = monitor_.ActiveBus(); bus != nullptr && bus->Claims(port)) {
    bus->Out(port, static_cast<uint8_t>(KitModel::ValueOf(value)));
  }
}

bool KitModelBoard::DeviceIn(int port, uint8_t& value) {
  lab::Bus* bus = monitor_.ActiveBus();
  if (bus == nullptr || !bus->Claims(port)) return false;
  value = bus->In(port);
  return true;
}

void KitModelBoard::Console(std::string_view line) { monitor_.AppendConsole(line); }

void KitModelBoard::Halt() {
  monitor_.compileSucess = true;
  monitor_.display_->resetfont();
}

void KitModelBoard::Error(std::string_view code, std::string_view line) {
  monitor_.display_->DisError(code);
  monitor_.AppendConsole(line);
}

void KitModelBoard::Pause(float seconds) {
  monitor_.wat = true;
  monitor_.intdelay = seconds;
}

// The monitor's side of the exact Intel 8085: the run's frame, its steps
// with the same end conditions as the kit model's (an error ends the run
// at the next step, a HLT shows "E   " at the next step), the trace line
// (the first 150 steps of a run, with SP and the T-states), single
// stepping, and the speeds, which serve the kit model too.
#include <chrono>

#include "monitor/exact_model.h"

void KitBoard::Out(uint8_t port, uint8_t v) {
  char portText[2], value[2];
  ByteChars(port, portText);
  ByteChars(v, value);
  const std::string_view valueText(value, 2);
  if (x_.hooks_ != nullptr) x_.hooks_->BeforePortWrite(port);
  x_.port_address[port] = std::string(valueText);
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(x_.pointer);
  line += ": Set Port : ";
  line.append(portText, 2);
  line += "    with Value ";
  line += valueText;
  x_.AppendConsole(line);
  if (port == 0x18) {
    x_.display_->setdat(valueText);
  } else if (port == 0x19) {
    x_.display_->setcont(valueText);
  } else if (lab::Bus* bus = x_.ActiveBus(); bus != nullptr && bus->Claims(port)) {
    bus->Out(port, v);
  }
}

// The kit's own model has no interrupt lines: an edge while it runs is lost,
// as it is on no pin at all.
void Exicuter::BusLines::RaiseTrap() {
  if (x_.exact_ && x_.model == CpuModel::kIntel8085) x_.exact_->cpu.Raise(i8085::Interrupt::kTrap);
}

void Exicuter::BusLines::RaiseRst75() {
  if (x_.exact_ && x_.model == CpuModel::kIntel8085) x_.exact_->cpu.Raise(i8085::Interrupt::kRst75);
}

int Exicuter::ExactBusStep(lab::Bus& bus) {
  i8085::Registers& r = exact_->cpu.regs;
  // RST 6.5 and 5.5 wired to the bench follow their lines' levels.
  if (const uint8_t mask = bus.levelMask()) r.pending = static_cast<uint8_t>((r.pending & ~mask) | bus.levelBits());
  const int t = i8085::StepWithInterrupts(exact_->cpu);
  bus.Elapse(t);
  return t;
}

template <bool kBus>
int64_t Exicuter::QuickSteps(int64_t n, int64_t cycleLimit, StepHooks* recorder, uint16_t& last) {
  i8085::Registers& r = exact_->cpu.regs;
  lab::Bus* const bus = bus_;
  while (n > 0 && cycles < cycleLimit) {
    last = r.pc;
    if (recorder != nullptr) recorder->BeforeQuickStep();
    const int t = kBus ? ExactBusStep(*bus) : i8085::StepWithInterrupts(exact_->cpu);
    if (t == 0) break;
    cycles += t;
    --n;
    if (compileSucess) break;
  }
  return n;
}

void KitBoard::Undefined(uint16_t a) {
  x_.display_->DisError("03");
  x_.AppendConsole("\nError: Hexcode error at : " + Hexconverter::Tohexadecimal4D(a));
  x_.errorend = true;
}

Exicuter::Exicuter(engine::Engine& engine, Dat& dat) : KitModel(KitModelBoard(*this, dat)), engine_(engine), dat_(dat) {}
Exicuter::~Exicuter() = default;

const i8085::Registers* Exicuter::exactRegisters() const {
  return model == CpuModel::kIntel8085 && exact_ ? &exact_->cpu.regs : nullptr;
}

const i8085::Registers* Exicuter::exactModelRegisters() const { return exact_ ? &exact_->cpu.regs : nullptr; }

void Exicuter::RestoreExact(const i8085::Registers& r) {
  if (!exact_) exact_ = std::make_unique<ExactModel>(*this);
  ++exactChanges_;
  exact_->cpu.regs = r;
  if (model == CpuModel::kIntel8085) MirrorExact();
}

void Exicuter::SetModel(CpuModel m, bool remember) {
  if (remember) dat_.store().SetString(kModelKey, m == CpuModel::kIntel8085 ? "8085" : "kit");
  if (m == model) return;
  ++exactChanges_;
  // A run does not go on in another processor: the switch ends it, as STOP
  // would.
  if (RunExecute) StopExecution();
  if (!exact_) exact_ = std::make_unique<ExactModel>(*this);
  i8085::Registers& r = exact_->cpu.regs;
  ShortText* texts[] = {&B, &C, &D, &E, &H, &L, nullptr, &A};
  if (m == CpuModel::kIntel8085) {
    for (int i = 0; i < 8; ++i)
      if (texts[i]) r.r[i] = KitBoard::ByteOf(*texts[i]);
    r.r[i8085::kF] = static_cast<uint8_t>((Sign ? i8085::kS : 0) | (Zero ? i8085::kZ : 0) | (AxCy ? i8085::kAC : 0) |
                                          (Par ? i8085::kP : 0) | (Car ? i8085::kCY : 0));
    r.pc = static_cast<uint16_t>(pointer);
    model = m;
    MirrorExact();
  } else {
    // The kit's model keeps the texts the exact model left, and its own
    // view of bits 5, 3 and 1.
    model = m;
    b2 = b4 = b6 = 0;
  }
  cycles = 0;
  Setval();
}

bool Exicuter::SetSpeed(std::string_view text, bool remember) {
  RunSpeed s;
  int32_t n = speedSteps;
  if (text == "kit") {
    s = RunSpeed::kKit;
  } else if (text == "real") {
    s = RunSpeed::kReal;
  } else if (text == "max") {
    s = RunSpeed::kMax;
  } else {
    if (text.empty() || text.size() > 7) return false;
    n = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 1'000'000) return false;
    s = RunSpeed::kSteps;
  }
  speed = s;
  speedSteps = s == RunSpeed::kSteps ? n : 10;
  if (remember) dat_.store().SetString(kSpeedKey, SpeedText());
  return true;
}

std::string Exicuter::SpeedText() const {
  switch (speed) {
    case RunSpeed::kKit: return "kit";
    case RunSpeed::kReal: return "real";
    case RunSpeed::kMax: return "max";
    default: return std::to_string(speedSteps);
  }
}

bool Exicuter::RaiseInterrupt(std::string_view line) {
  if (model != CpuModel::kIntel8085 || !exact_) return false;
  i8085::Interrupt which;
  if (line == "TRAP") {
    which = i8085::Interrupt::kTrap;
  } else if (line == "7.5") {
    which = i8085::Interrupt::kRst75;
  } else if (line == "6.5") {
    which = i8085::Interrupt::kRst65;
  } else if (line == "5.5") {
    which = i8085::Interrupt::kRst55;
  } else {
    return false;
  }
  exact_->cpu.Raise(which);
  return true;
}

bool Exicuter::SetInputPort(int port, std::string_view value) {
  if (port < 0 || port > 255 || value.empty() || value.size() > 2) return false;
  for (char c : value)
    if (!Hexconverter::IsHexDigit(c)) return false;
  std::string text(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  port_address[static_cast<std::size_t>(port)] = text;
  return true;
}

void Exicuter::MirrorExact() {
  const i8085::Registers& r = exact_->cpu.regs;
  ShortText* texts[] = {&B, &C, &D, &E, &H, &L, nullptr, &A};
  for (int i = 0; i < 8; ++i) {
    if (!texts[i]) continue;
    char t[2];
    KitBoard::ByteChars(r.r[i], t);
    texts[i]->assign(t, 2);
  }
  const uint8_t f = r.r[i8085::kF];
  Sign = (f >> 7) & 1;
  Zero = (f >> 6) & 1;
  b2 = (f >> 5) & 1;
  AxCy = (f >> 4) & 1;
  b4 = (f >> 3) & 1;
  Par = (f >> 2) & 1;
  b6 = (f >> 1) & 1;
  Car = f & 1;
  pointer = r.pc;
}

void Exicuter::ExactStartAt(int32_t address) {
  if (!exact_) exact_ = std::make_unique<ExactModel>(*this);
  exact_->cpu.regs.pc = static_cast<uint16_t>(address);
  exact_->cpu.regs.halted = false;
  cycles = 0;
}

void Exicuter::AppendExactTrace(uint16_t address, std::string_view opcode) {
  std::string& line = traceLine_;
  line.clear();
  line += '\n';
  line += std::to_string(executionCount);
  line += " | Executed: ";
  char a[4];
  AddressChars(address, a);
  line.append(a, 4);
  line += " | ";
  line += opcode;
  const i8085::Registers& r = exact_->cpu.regs;
  const std::pair<const char*, int> regs[] = {{" | A:", i8085::kA}, {", B:", i8085::kB}, {", C:", i8085::kC},
                                              {", D:", i8085::kD}, {", E:", i8085::kE}, {", H:", i8085::kH},
                                              {", L:", i8085::kL}};
  for (const auto& [label, i] : regs) {
    line += label;
    char t[2];
    KitBoard::ByteChars(r.r[i], t);
    line.append(t, 2);
  }
  const uint8_t f = r.r[i8085::kF];
  const std::pair<const char*, int> flags[] = {{" | S:", 7}, {", Z:", 6}, {", Ac:", 4}, {", P:", 2}, {", Cy:", 0}};
  for (const auto& [label, bit] : flags) {
    line += label;
    line += static_cast<char>('0' + ((f >> bit) & 1));
  }
  line += " | SP:";
  AddressChars(r.sp, a);
  line.append(a, 4);
  line += " | T:";
  line += std::to_string(cycles);
  AppendConsole(line);
}

// One step of a run, as updateExecute is one of the kit model's; `show`
// puts the step's address and opcode on the panel. False when it executed
// nothing: the run has ended, or the debugger holds it.
bool Exicuter::ExactStep(bool show) {
  if (!RunExecute) return false;
  RefreshPanel();
  if (errorend) {
    errorend = false;
    StopExecution();
    return false;
  }
  if (compileSucess) {
    display_->DatDisp = "  ";
    display_->MemDisp = "E   ";
    StopExecution();
    return false;
  }
  i8085::Registers& r = exact_->cpu.regs;
  if (hooks_ != nullptr && !hooks_->BeforeRunStep()) return false;
  const uint16_t address = r.pc;
  pointer = address;
  if (observer_ != nullptr) observer_->BeforeStep(*this, true);
  lab::Bus* const bus = ActiveBus();
  cycles += bus != nullptr ? ExactBusStep(*bus) : i8085::StepWithInterrupts(exact_->cpu);
  pointer = r.pc;
  if (observer_ != nullptr) observer_->AfterStep(*this, true);
  RefreshPanel();
  char opcodeChars[2];
  const std::string_view opcode = dat_.LoadCell(address, opcodeChars);
  if (executionCount < kTraceLimit) {
    ++executionCount;
    AppendExactTrace(address, opcode);
  }
  if (!errorend) {
    char a[4];
    AddressChars(address, a);
    if (show) display_->DispRunningMEM(std::string_view(a, 4), opcode);
  }
  return true;
}

int64_t Exicuter::RealBudget() {
  // The run's T-states follow the clock from the run's start, a frame
  // running those up to the end of its own 1/64 s: a frame that comes late
  // catches up, up to a quarter of a second behind.
  const double elapsed = engine_.time() - runStartTime_ + 1.0 / 64;
  int64_t target = static_cast<int64_t>(elapsed * kRealHz + 0.5);
  const int64_t lag = static_cast<int64_t>(kRealHz / 4);
  if (target - cycles > lag) {
    runStartTime_ = engine_.time() - static_cast<double>(cycles + lag) / kRealHz;
    target = cycles + lag;
  }
  return target - cycles;
}

namespace {

using Clock = std::chrono::steady_clock;

// The end of a frame at RunSpeed::kMax that starts at the frame time now.
Clock::time_point MaxDeadline(MaxSlice& slice, double now) {
  const std::chrono::duration<double> length(slice.Next(now));
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(length);
}

}  // namespace

void Exicuter::ExactFrame() {
  // The steps of the frame: traced ones one at a time, the others in a
  // tight loop that stops at an error or a HLT; the last step of the frame
  // shows its address and opcode, as every step of the kit's model does.
  int64_t steps = speed == RunSpeed::kKit ? 10 : speed == RunSpeed::kSteps ? speedSteps : INT64_MAX;
  const int64_t cycleLimit = speed == RunSpeed::kReal ? cycles + RealBudget() : INT64_MAX;
  const Clock::time_point deadline =
      speed == RunSpeed::kMax ? MaxDeadline(maxSlice_, engine_.time()) : Clock::time_point::max();
  i8085::Registers& r = exact_->cpu.regs;
  bool shownLast = true;
  uint16_t last = r.pc;
  while (steps > 0 && RunExecute && cycles < cycleLimit) {
    // A debugger that watches every step gets every step the traced way,
    // past its hooks; one that records them hears of each in the loop.
    if (executionCount < kTraceLimit || errorend || compileSucess || steps == 1 ||
        (hooks_ != nullptr && hooks_->NeedsEveryStep())) {
      shownLast = true;
      if (!ExactStep(true)) break;
      --steps;
      continue;
    }
    // A chunk of untraced steps, up to the one before the frame's last.
    int64_t n = std::min<int64_t>(steps - 1, 4096);
    const int64_t before = n;
    StepHooks* const recorder = hooks_ != nullptr && hooks_->RecordsSteps() ? hooks_ : nullptr;
    n = ActiveBus() != nullptr ? QuickSteps<true>(n, cycleLimit, recorder, last)
                               : QuickSteps<false>(n, cycleLimit, recorder, last);
    steps -= before - n;
    shownLast = false;
    if (speed == RunSpeed::kMax && Clock::now() >= deadline) break;
  }
  pointer = r.pc;
  if (!shownLast && !errorend) {
    char a[4], op[2];
    AddressChars(last, a);
    display_->DispRunningMEM(std::string_view(a, 4), dat_.LoadCell(last, op));
  }
  MirrorExact();
  // A frame of untraced steps puts the registers where they now stand on
  // the panel, as a traced last step does; at the real and the maximum
  // speed no step of a frame is the traced kind once the trace is full.
  if (!shownLast) RefreshPanel();
}

void Exicuter::KitFrameAtSpeed() {
  if (speed == RunSpeed::kSteps) {
    KitSteps(speedSteps, false);
    return;
  }
  if (speed == RunSpeed::kReal) {
    // A pause waits for the clock, not for T-states.
    const int64_t limit = cycles + RealBudget();
    while (RunExecute && cycles < limit) {
      if (wat) {
        updateExecute();
        if (wat) break;
        continue;
      }
      const int64_t before = cycles;
      updateExecute();
      if (cycles == before) break;  // an error, a HLT or the debugger: no T-states
    }
    return;
  }
  const Clock::time_point deadline = MaxDeadline(maxSlice_, engine_.time());
  while (RunExecute && !wat) {
    KitSteps(256, true);
    if (Clock::now() >= deadline) break;
  }
  if (wat) updateExecute();
}

void Exicuter::ExactSingleStep() {
  i8085::Registers& r = exact_->cpu.regs;
  r.pc = static_cast<uint16_t>(pointer);
  if (observer_ != nullptr) observer_->BeforeStep(*this, true);
  lab::Bus* const bus = ActiveBus();
  cycles += bus != nullptr ? ExactBusStep(*bus) : i8085::StepWithInterrupts(exact_->cpu);
  MirrorExact();
  if (observer_ != nullptr) observer_->AfterStep(*this, true);
}

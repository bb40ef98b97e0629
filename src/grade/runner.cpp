#include "grade/runner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/kit_app.h"
#include "asm/assembler.h"
#include "asm/intel_hex.h"
#include "asm/kit_memory.h"
#include "engine/pref_store.h"
#include "i8085/i8085.h"
#include "lab/bench.h"
#include "monitor/step_hooks.h"

namespace grade {
namespace {

// The grading kit's device: no sound, no links, no log, no files.
class QuietPlatform final : public engine::Platform {
 public:
  void SetVolume(float v) override { volume_ = v; }
  float Volume() const override { return volume_; }
  void OpenLink(std::string_view) override {}
  void Quit() override {}
  void DebugLog(std::string_view) override {}
  std::string DataFolder() const override { return {}; }
  bool FileExists(const std::string&) const override { return false; }

 private:
  float volume_ = 0;
};

// Adverts that never load: a run's end shows none.
class NoBanner final : public engine::BannerAd {
 public:
  void SetEvents(engine::AdEvents) override {}
  void Load() override {}
  void Destroy() override {}
};
class NoInterstitial final : public engine::InterstitialAd {
 public:
  void SetEvents(engine::AdEvents) override {}
  void Load() override {}
  bool IsLoaded() const override { return false; }
  void Show() override {}
};
class NoAds final : public engine::AdService {
 public:
  void Initialize(std::function<void()>) override {}
  std::unique_ptr<engine::BannerAd> CreateBanner(const std::string&) override { return std::make_unique<NoBanner>(); }
  std::unique_ptr<engine::InterstitialAd> CreateInterstitial(const std::string&) override {
    return std::make_unique<NoInterstitial>();
  }
};

// splitmix64: the noise of a fill, from the seed and the case's number.
struct Noise {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

constexpr char kDigits[] = "0123456789ABCDEF";

int CellOfKey(std::string_view key) {
  if (key.size() != 8) return -1;
  int v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = key[static_cast<std::size_t>(i)];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The exact 8085's instructions that write the stack (in the kit's model
// the stacks are not in memory at all).
bool WritesStack(int op) {
  switch (op) {
    case 0xC5: case 0xD5: case 0xE5: case 0xF5:  // PUSH
    case 0xCD:                                     // CALL
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC:
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:  // RST
    case 0xE3:                                     // XTHL
      return true;
    default:
      return false;
  }
}

bool IsReturn(int op) {
  switch (op) {
    case 0xC9: case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:
      return true;
    default:
      return false;
  }
}

// Why a watched run ended before the kit ended it.
enum class Ended : uint8_t { kNo, kStop, kLimit, kWroteOutside };

// Watches a run step by step: the step count and the stops, the cells
// each step wrote, the bytes written to ports, and where the last steps
// were (to say where a run that never stops was looping).
class Watch final : public StepHooks, public CellObserver {
 public:
  Watch(const Task& task, Exicuter& x, Dat& dat, uint16_t stackTop) : task_(task), x_(x), dat_(dat), stackTop_(stackTop) {}

  Ended ended = Ended::kNo;
  const char* stopName = "";
  uint16_t outsideAt = 0;
  int64_t steps = 0;
  std::vector<PortBytes> outs;
  static constexpr std::size_t kRecent = 64;
  uint16_t recent[kRecent] = {};

  uint16_t LastAddress() const { return recent[(steps + kRecent - 1) % kRecent]; }

  // What the last step did, looked at before the next one (or at the end).
  void Settle() {
    if (ended != Ended::kNo) return;
    for (uint16_t a : writes_) {
      if (!task_.limitWrites || Allowed(a)) continue;
      if (task_.model == CpuModel::kIntel8085 && WritesStack(lastOp_)) continue;
      ended = Ended::kWroteOutside;
      outsideAt = a;
      break;
    }
    writes_.clear();
    if (port_ >= 0) {
      const std::optional<std::string>& v = x_.port_address[static_cast<std::size_t>(port_)];
      uint8_t b = 0;
      if (v) b = static_cast<uint8_t>(KitModel::ValueOf(*v) & 0xFF);
      auto it = std::find_if(outs.begin(), outs.end(), [&](const PortBytes& p) { return p.port == port_; });
      if (it == outs.end()) {
        outs.push_back(PortBytes{static_cast<uint8_t>(port_), {}});
        it = outs.end() - 1;
      }
      it->bytes.push_back(b);
      port_ = -1;
    }
    if (ended == Ended::kNo && (task_.stops & kStopRet) && IsReturn(lastOp_) && x_.pointer == kReturnAddress) {
      const i8085::Registers* r = x_.exactRegisters();
      const bool atEntryDepth = r != nullptr ? r->sp == stackTop_ : x_.tem_pnt.empty();
      if (atEntryDepth) Stop("RET");
    }
  }

  bool NeedsEveryStep() const override { return true; }
  bool RecordsSteps() const override { return false; }
  void BeforeQuickStep() override {}
  bool BeforeRunStep() override {
    Settle();
    if (ended != Ended::kNo) return false;
    if (steps >= task_.maxSteps) {
      ended = Ended::kLimit;
      return false;
    }
    const uint16_t pc = static_cast<uint16_t>(x_.pointer);
    const int op = asm85::PeekCell(dat_, pc);
    if (op == 0xCF && (task_.stops & kStopRst1)) return Stop("RST 1");
    if (op == 0xEF && (task_.stops & kStopRst5)) return Stop("RST 5");
    recent[steps % kRecent] = pc;
    lastOp_ = op;
    ++steps;
    return true;
  }
  void BeforeSingleStep() override {}
  void SessionStarted() override {}
  bool ContinueRun() override { return false; }
  void ConsoleAppended() override {}
  void ConsoleDropping(std::string_view) override {}
  void BeforePortWrite(int port) override { port_ = port; }

  void BeforeCellWrite(uint16_t cell, CellState, std::string_view) override { writes_.push_back(cell); }
  void BeforeEntryWrite(std::string_view, std::string_view) override {}
  void BeforeDeleteAll() override {}

 private:
  bool Stop(const char* name) {
    ended = Ended::kStop;
    stopName = name;
    return false;
  }
  bool Allowed(uint16_t a) const {
    for (const AddressRange& r : task_.writes)
      if (a >= r.from && a <= r.to) return true;
    return false;
  }

  const Task& task_;
  Exicuter& x_;
  Dat& dat_;
  uint16_t stackTop_;
  std::vector<uint16_t> writes_;
  int port_ = -1;
  int lastOp_ = -1;
};

std::string Range(uint16_t from, uint16_t to) {
  return from == to ? AddressText(from) : AddressText(from) + ".." + AddressText(to);
}

std::string RangesText(const std::vector<AddressRange>& ranges) {
  if (ranges.empty()) return "none";
  std::string s;
  for (const AddressRange& r : ranges) s += (s.empty() ? "" : ", ") + Range(r.from, r.to);
  return s;
}

std::string KitErrorReason(std::string_view code, uint16_t at, int opcode) {
  const std::string where = " at " + AddressText(at);
  if (code == "00") return "the kit stopped with error 00: the program ran past FFFFH";
  if (code == "03")
    return "the kit stopped with error 03" + where + ": " + ByteText(static_cast<uint8_t>(opcode)) +
           " is no instruction of this model";
  if (code == "04") return "the kit stopped with error 04" + where + ": a value too long for a memory cell";
  if (code == "06") return "the kit stopped with error 06" + where + ": a return (or DAD SP) found its stack empty";
  if (code == "07") return "the kit stopped with error 07" + where + ": a stack is full";
  return "the kit stopped with error " + std::string(code) + where;
}

std::string StopsText(uint8_t stops) {
  std::string s;
  const std::pair<uint8_t, const char*> names[] = {
      {kStopHlt, "HLT"}, {kStopRst1, "RST 1"}, {kStopRst5, "RST 5"}, {kStopRet, "RET"}};
  for (const auto& [bit, name] : names)
    if (stops & bit) s += (s.empty() ? "" : " or ") + std::string(name);
  return s;
}

}  // namespace

SourceKind KindOfName(std::string_view name) {
  if (name.size() >= 4) {
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".hex") return SourceKind::kIntelHex;
  }
  return SourceKind::kAssembly;
}

Program LoadProgram(std::string_view text, SourceKind kind, CpuModel model) {
  Program p;
  if (kind == SourceKind::kIntelHex) {
    asm85::HexParse h = asm85::ParseIntelHex(text);
    if (!h.ok()) {
      p.errors.push_back(std::to_string(h.error.line) + ": " + h.error.message);
      return p;
    }
    p.segments = std::move(h.image->segments);
  } else {
    asm85::Assembly a = asm85::Assemble(text, model);
    if (!a.ok()) {
      for (const asm85::Diagnostic& d : a.errors)
        p.errors.push_back(std::to_string(d.line) + ":" + std::to_string(d.col) + ": " + d.message);
      return p;
    }
    p.segments = std::move(a.segments);
  }
  for (const asm85::Segment& s : p.segments) p.bytes += s.bytes.size();
  return p;
}

CaseResult RunCase(const Task& task, const Program& program, std::size_t caseIndex, uint64_t seed,
                   engine::MemoryPrefStore* scratch) {
  const Case& c = task.cases[caseIndex];
  engine::MemoryPrefStore own;
  engine::MemoryPrefStore& store = scratch != nullptr ? *scratch : own;
  // A store that served an earlier case keeps its cells' entries (writing
  // them again costs no allocation); every other entry goes.
  // The kit's start writes these two; anything else (a cell key of the
  // kit model's odd address texts) is looked for.
  store.Erase("chkv03");
  store.Erase("audio");
  if (store.Size() > 0x10000) {
    std::vector<std::string> others;
    store.ForEach([&](const std::string& key, const engine::PrefEntry&) {
      if (CellOfKey(key) < 0 || key.compare(4, 4, ".dat") != 0) others.push_back(key);
    });
    for (const std::string& key : others) store.Erase(key);
  }
  QuietPlatform platform;
  NoAds ads;
  KitApp app(platform, store, ads);
  app.BootMain();
  MainScene& scene = *app.main();
  Exicuter& x = *scene.exicuter;
  Dat& dat = *scene.dat;
  x.SetModel(task.model, false);
  x.SetSpeed("100000", false);
  x.SetStepObserver(nullptr);
  // The bench: devices on the ports, boards wired to them, their inputs.
  lab::Bench& bench = *scene.bench;
  if (!task.bench.empty()) {
    bench.LoadJson(task.bench);
    for (const auto& [name, value] : c.inputs) bench.SetInput(name, value);
  }

  // Every cell gets an entry, so that every change a step makes to the
  // store afterwards is a write of the program.
  Noise noise{seed * 0x100000001B3ull ^ (static_cast<uint64_t>(caseIndex) + 1) * 0xC2B2AE3D27D4EB4Full};
  {
    char key[8] = {'0', '0', '0', '0', '.', 'd', 'a', 't'};
    char value[2] = {'0', '0'};
    uint64_t bits = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) {
      key[0] = kDigits[a >> 12];
      key[1] = kDigits[(a >> 8) & 15];
      key[2] = kDigits[(a >> 4) & 15];
      key[3] = kDigits[a & 15];
      if (task.fill == Fill::kRandom) {
        if ((a & 7) == 0) bits = noise.Next();
        const unsigned b = static_cast<unsigned>(bits & 0xFF);
        bits >>= 8;
        value[0] = kDigits[b >> 4];
        value[1] = kDigits[b & 15];
      }
      store.SetString(std::string_view(key, 8), std::string_view(value, 2));
    }
  }
  asm85::StoreBytes(dat, program.segments);
  for (const ByteBlock& b : c.mem) asm85::StoreBytes(dat, {asm85::Segment{b.address, b.bytes}});

  // Registers: noise or zero, then the case's.
  uint8_t regs[8] = {};  // B C D E H L F A, as the 8085 numbers them
  uint16_t sp = 0;
  if (task.fill == Fill::kRandom) {
    const uint64_t r = noise.Next();
    for (int i = 0; i < 8; ++i) regs[i] = static_cast<uint8_t>(r >> (8 * i));
    sp = static_cast<uint16_t>(noise.Next());
  }
  auto setFlag = [&](uint8_t bit, uint16_t v) { regs[i8085::kF] = static_cast<uint8_t>(v ? regs[i8085::kF] | bit : regs[i8085::kF] & ~bit); };
  for (const RegValue& r : c.regs) {
    switch (r.reg) {
      case Reg::kA: regs[i8085::kA] = static_cast<uint8_t>(r.value); break;
      case Reg::kB: regs[i8085::kB] = static_cast<uint8_t>(r.value); break;
      case Reg::kC: regs[i8085::kC] = static_cast<uint8_t>(r.value); break;
      case Reg::kD: regs[i8085::kD] = static_cast<uint8_t>(r.value); break;
      case Reg::kE: regs[i8085::kE] = static_cast<uint8_t>(r.value); break;
      case Reg::kH: regs[i8085::kH] = static_cast<uint8_t>(r.value); break;
      case Reg::kL: regs[i8085::kL] = static_cast<uint8_t>(r.value); break;
      case Reg::kBC: regs[i8085::kB] = static_cast<uint8_t>(r.value >> 8), regs[i8085::kC] = static_cast<uint8_t>(r.value); break;
      case Reg::kDE: regs[i8085::kD] = static_cast<uint8_t>(r.value >> 8), regs[i8085::kE] = static_cast<uint8_t>(r.value); break;
      case Reg::kHL: regs[i8085::kH] = static_cast<uint8_t>(r.value >> 8), regs[i8085::kL] = static_cast<uint8_t>(r.value); break;
      case Reg::kSP: sp = r.value; break;
      case Reg::kS: setFlag(i8085::kS, r.value); break;
      case Reg::kZ: setFlag(i8085::kZ, r.value); break;
      case Reg::kAC: setFlag(i8085::kAC, r.value); break;
      case Reg::kP: setFlag(i8085::kP, r.value); break;
      case Reg::kCY: setFlag(i8085::kCY, r.value); break;
    }
  }
  // The entry is CALLed from the monitor where a RET may end the run: the
  // return address goes on the stack first.
  const uint16_t stackTop = sp;
  if (task.model == CpuModel::kIntel8085) {
    if (task.stops & kStopRet) {
      sp = static_cast<uint16_t>(sp - 2);
      asm85::StoreBytes(dat, {asm85::Segment{sp, {static_cast<uint8_t>(kReturnAddress & 0xFF)}}});
      asm85::StoreBytes(dat, {asm85::Segment{static_cast<uint16_t>(sp + 1), {static_cast<uint8_t>(kReturnAddress >> 8)}}});
    }
    i8085::Registers r = *x.exactModelRegisters();
    for (int i = 0; i < 8; ++i) r.r[static_cast<std::size_t>(i)] = regs[i];
    r.sp = sp;
    x.RestoreExact(r);
  } else {
    ShortText* texts[] = {&x.B, &x.C, &x.D, &x.E, &x.H, &x.L, nullptr, &x.A};
    for (int i = 0; i < 8; ++i)
      if (texts[i]) *texts[i] = ByteText(regs[i]);
    const uint8_t f = regs[i8085::kF];
    x.Sign = (f & i8085::kS) != 0;
    x.Zero = (f & i8085::kZ) != 0;
    x.AxCy = (f & i8085::kAC) != 0;
    x.Par = (f & i8085::kP) != 0;
    x.Car = (f & i8085::kCY) != 0;
    if (task.stops & kStopRet) x.tem_pnt.push_back(kReturnAddress);
  }
  for (const PortBytes& p : c.ports) x.SetInputPort(p.port, ByteText(p.bytes.front()));

  Watch watch(task, x, dat, stackTop);
  x.SetStepHooks(&watch);
  dat.SetObserver(&watch);
  x.StartExecution(Exicuter::AddressText(task.entry));

  // Frames at the script clock's 64 a second. A pause of the kit's model
  // waits for the clock: the frames it would wait are skipped.
  engine::Engine& e = app.engine();
  int64_t frame = 0;
  while (x.RunExecute && watch.ended == Ended::kNo) {
    e.RunFrame(static_cast<double>(frame) / 64.0);
    ++frame;
    if (x.RunExecute && x.wat && x.delayStarted) {
      const float end = x.intdelayStart + x.intdelay;
      int64_t k = static_cast<int64_t>(std::ceil(static_cast<double>(end) * 64.0));
      while (static_cast<float>(static_cast<double>(k) / 64.0) < end) ++k;
      frame = std::max(frame, k);
    }
  }
  watch.Settle();
  x.SetStepHooks(nullptr);
  dat.SetObserver(nullptr);

  CaseResult out;
  out.steps = watch.steps;
  out.tstates = x.cycles;
  const Display& display = *scene.display;
  const std::string stops = StopsText(task.stops);
  switch (watch.ended) {
    case Ended::kLimit: {
      uint16_t lo = 0xFFFF, hi = 0;
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(watch.steps), Watch::kRecent);
      for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, watch.recent[i]);
        hi = std::max(hi, watch.recent[i]);
      }
      out.reason = "did not stop within " + std::to_string(task.maxSteps) + " steps (looping at " + Range(lo, hi) + ")";
      break;
    }
    case Ended::kWroteOutside:
      out.reason = "wrote " + AddressText(watch.outsideAt) + " (at " + AddressText(watch.LastAddress()) +
                   "), outside the cells it may write (" + RangesText(task.writes) + ")";
      break;
    case Ended::kStop:
      break;
    case Ended::kNo:
      if (display.MemDisp == "Err-") {
        const uint16_t at = watch.steps > 0 ? watch.LastAddress() : task.entry;
        out.reason = KitErrorReason(display.DatDisp, at, asm85::PeekCell(dat, at));
      } else if (x.compileSucess && !(task.stops & kStopHlt)) {
        out.reason = "halted at " + AddressText(watch.LastAddress()) + "; a program of this task ends with " + stops;
      } else if (!x.compileSucess) {
        out.reason = "the run ended at " + AddressText(watch.LastAddress()) + " without a stop of this task (" + stops + ")";
      }
      break;
  }
  if (!out.reason.empty()) return out;

  // The comparison.
  const Expect& want = c.expect;
  for (const ByteBlock& b : want.mem) {
    std::vector<uint8_t> found;
    for (std::size_t i = 0; i < b.bytes.size(); ++i)
      found.push_back(asm85::PeekCell(dat, static_cast<uint16_t>(b.address + i)));
    if (found != b.bytes)
      out.diffs.push_back({"memory " + Range(b.address, static_cast<uint16_t>(b.address + b.bytes.size() - 1)),
                           BytesText(b.bytes), BytesText(found)});
  }
  const i8085::Registers* exact = x.exactRegisters();
  auto byteOf = [&](int i, std::string_view text) -> uint16_t {
    return exact != nullptr ? exact->r[static_cast<std::size_t>(i)] : static_cast<uint16_t>(KitModel::ValueOf(text) & 0xFF);
  };
  for (const RegValue& r : want.regs) {
    uint16_t found = 0;
    switch (r.reg) {
      case Reg::kA: found = byteOf(i8085::kA, x.A); break;
      case Reg::kB: found = byteOf(i8085::kB, x.B); break;
      case Reg::kC: found = byteOf(i8085::kC, x.C); break;
      case Reg::kD: found = byteOf(i8085::kD, x.D); break;
      case Reg::kE: found = byteOf(i8085::kE, x.E); break;
      case Reg::kH: found = byteOf(i8085::kH, x.H); break;
      case Reg::kL: found = byteOf(i8085::kL, x.L); break;
      case Reg::kBC: found = static_cast<uint16_t>(byteOf(i8085::kB, x.B) << 8 | byteOf(i8085::kC, x.C)); break;
      case Reg::kDE: found = static_cast<uint16_t>(byteOf(i8085::kD, x.D) << 8 | byteOf(i8085::kE, x.E)); break;
      case Reg::kHL: found = static_cast<uint16_t>(byteOf(i8085::kH, x.H) << 8 | byteOf(i8085::kL, x.L)); break;
      case Reg::kSP: found = exact != nullptr ? exact->sp : 0; break;
      case Reg::kS: found = exact != nullptr ? exact->flag(i8085::kS) : x.Sign == 1; break;
      case Reg::kZ: found = exact != nullptr ? exact->flag(i8085::kZ) : x.Zero == 1; break;
      case Reg::kAC: found = exact != nullptr ? exact->flag(i8085::kAC) : x.AxCy == 1; break;
      case Reg::kP: found = exact != nullptr ? exact->flag(i8085::kP) : x.Par == 1; break;
      case Reg::kCY: found = exact != nullptr ? exact->flag(i8085::kCY) : x.Car == 1; break;
    }
    if (found == r.value) continue;
    auto text = [&](uint16_t v) {
      if (IsFlag(r.reg)) return std::to_string(v);
      if (IsWide(r.reg)) return AddressText(v);
      return ByteText(static_cast<uint8_t>(v));
    };
    out.diffs.push_back({(IsFlag(r.reg) ? "flag " : "register ") + std::string(RegName(r.reg)), text(r.value), text(found)});
  }
  for (const PortBytes& p : want.out) {
    std::vector<uint8_t> found;
    for (const PortBytes& o : watch.outs)
      if (o.port == p.port) found = o.bytes;
    if (found != p.bytes)
      out.diffs.push_back({"port " + ByteText(p.port) + "H output", BytesText(p.bytes), found.empty() ? "nothing" : BytesText(found)});
  }
  for (const auto& [board, value] : want.bench) {
    const std::optional<Node> found = ParseJsonTree(bench.BoardJson(board), nullptr);
    if (!found || !Matches(value, *found))
      out.diffs.push_back({"board " + board, JsonOf(value), found ? JsonOf(*found) : "nothing"});
  }
  if (want.steps && !want.steps->Holds(out.steps))
    out.diffs.push_back({"steps", want.steps->text, std::to_string(out.steps)});
  if (want.tstates && !want.tstates->Holds(out.tstates))
    out.diffs.push_back({"T-states", want.tstates->text, std::to_string(out.tstates)});
  out.passed = out.diffs.empty();
  out.score = out.passed ? c.points : 0;
  return out;
}

SubmissionResult GradeSubmission(const Task& task, std::string name, std::string_view text, uint64_t seed,
                                 std::string problem, engine::MemoryPrefStore* store) {
  SubmissionResult s;
  s.name = std::move(name);
  if (!problem.empty()) {
    s.readable = false;
    s.errors.push_back(std::move(problem));
    return s;
  }
  const Program p = LoadProgram(text, KindOfName(s.name), task.model);
  if (!p.ok()) {
    s.errors = p.errors;
    return s;
  }
  s.loaded = true;
  s.bytes = p.bytes;
  engine::MemoryPrefStore scratch;
  for (std::size_t i = 0; i < task.cases.size(); ++i) {
    s.cases.push_back(RunCase(task, p, i, seed, store != nullptr ? store : &scratch));
    s.score += s.cases.back().score;
  }
  return s;
}

}  // namespace grade

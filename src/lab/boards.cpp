#include "lab/boards.h"

#include <algorithm>
#include <cmath>

namespace lab {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string Board::Options(const std::vector<std::string>& words) {
  if (!words.empty()) return name() + " takes no option " + Quoted(words.front());
  return {};
}

unsigned Board::Bits(int first, int n) const {
  unsigned v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<unsigned>(Input(first + i)) << i;
  return v;
}

int Trace::At(Time t) const {
  auto it = std::upper_bound(points.begin(), points.end(), t,
                             [](Time x, const std::pair<Time, int>& p) { return x < p.first; });
  if (it == points.begin()) return 0;
  return std::prev(it)->second;
}

void Leds::AppendJson(std::string& out) const { out += Quoted(Hex2(lit())); }

void Switches::AppendJson(std::string& out) const { out += Quoted(Hex2(value_)); }

// --- sevenseg ---

std::string SevenSeg::Options(const std::vector<std::string>& words) {
  bool anode = false;
  int digits = 4;
  for (const std::string& w : words) {
    if (w == "anode" || w == "cathode") {
      anode = w == "anode";
    } else if (w.size() == 1 && w[0] >= '1' && w[0] <= '8') {
      digits = w[0] - '0';
    } else {
      return "sevenseg takes cathode or anode and a number of digits from 1 to 8, not " + Quoted(w);
    }
  }
  anode_ = anode;
  digits_ = digits;
  return {};
}

uint8_t SevenSeg::Lit(int digit) const {
  const unsigned seg = Bits(0, 8), sel = Bits(8, 8);
  const bool selected = ((sel >> digit) & 1) != anode_;
  if (!selected) return 0;
  return static_cast<uint8_t>(anode_ ? ~seg : seg);
}

void SevenSeg::Reset(Time now) {
  now_ = now;
  for (auto& d : darkAt_) d.fill(std::numeric_limits<Time>::min() / 2);
  lit_.fill(0);
  InputsChanged(now);
}

void SevenSeg::InputsChanged(Time now) {
  now_ = std::max(now_, now);
  for (int d = 0; d < 8; ++d) {
    const uint8_t lit = Lit(d);
    for (int s = 0; s < 8; ++s) {
      const bool was = (lit_[static_cast<std::size_t>(d)] >> s) & 1, is = (lit >> s) & 1;
      Time& dark = darkAt_[static_cast<std::size_t>(d)][static_cast<std::size_t>(s)];
      if (was && !is) dark = now;
      if (is) dark = kNever;
    }
    lit_[static_cast<std::size_t>(d)] = lit;
  }
}

uint8_t SevenSeg::Visible(int digit, Time now) const {
  unsigned v = 0;
  for (int s = 0; s < 8; ++s) {
    const Time dark = darkAt_[static_cast<std::size_t>(digit)][static_cast<std::size_t>(s)];
    if (dark == kNever || dark + kPersistence > now) v |= 1u << s;
  }
  return static_cast<uint8_t>(v);
}

void SevenSeg::AppendJson(std::string& out) const {
  out += "{\"digits\":[";
  for (int d = 0; d < digits_; ++d) {
    if (d > 0) out += ',';
    out += Quoted(Hex2(Visible(d, bus() != nullptr ? bus()->now() : now_)));
  }
  out += "],\"common\":";
  out += anode_ ? "\"anode\"}" : "\"cathode\"}";
}

// --- traffic ---

void Traffic::AppendJson(std::string& out) const {
  static const char* roads[] = {"N", "E", "S", "W"};
  out += '{';
  for (int r = 0; r < 4; ++r) {
    const unsigned lamps = Bits(r * 4, 4);
    std::string lit;
    if (lamps & 1) lit += 'R';
    if (lamps & 2) lit += 'A';
    if (lamps & 4) lit += 'G';
    if (lamps & 8) lit += 'W';
    if (r > 0) out += ',';
    out += Quoted(roads[r]) + ":" + Quoted(lit);
  }
  out += '}';
}

// --- stepper ---

namespace {

// The rotor's position (half steps mod 8) that each coil pattern pulls it
// to; -1 where it pulls no way.
constexpr int kPhase[16] = {-1, 0, 2, 1, 4, -1, 3, -1, 6, 7, -1, -1, 5, -1, -1, -1};

}  // namespace

void Stepper::Reset(Time) {
  steps_ = 0;
  position_ = 0;
  phase_ = -1;
}

void Stepper::InputsChanged(Time) {
  const int p = kPhase[Bits(0, 4)];
  if (p < 0) return;
  const int delta = ((p - position_ % 8) % 8 + 8) % 8;
  if (delta == 0 || delta == 4) return;
  const int move = delta < 4 ? delta : delta - 8;
  position_ = ((position_ + move) % 400 + 400) % 400;
  steps_ += move > 0 ? 1 : -1;
  phase_ = p;
}

void Stepper::AppendJson(std::string& out) const {
  const int tenths = position_ * 9;  // 0.9 degrees a half step
  out += "{\"coils\":\"" + std::string(1, "0123456789ABCDEF"[Bits(0, 4)]) + "\",\"steps\":" + std::to_string(steps_) +
         ",\"angle\":" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "}";
}

// --- dac ---

void Dac::Reset(Time now) {
  trace_ = Trace();
  samples_ = 0;
  value_ = static_cast<int>(Bits(0, 8));
  trace_.Add(now, value_);
}

void Dac::InputsChanged(Time now) {
  const int v = static_cast<int>(Bits(0, 8));
  if (v == value_) return;
  value_ = v;
  ++samples_;
  trace_.Add(now, v);
}

void Dac::AppendJson(std::string& out) const {
  out += "{\"value\":\"" + Hex2(static_cast<unsigned>(value_)) + "\",\"samples\":" + std::to_string(samples_) + "}";
}

// --- adc ---

void Adc::Reset(Time now) {
  channel_ = 0;
  result_ = 0;
  eoc_ = true;
  doneAt_ = kNever;
  start_ = Input(kStart);
  oe_ = Input(kOe);
  OutputsChanged(0, kPins, now);
}

void Adc::InputsChanged(Time now) {
  const bool start = Input(kStart), oe = Input(kOe);
  bool changed = false;
  if (start && !start_) {
    channel_ = static_cast<int>(Bits(kAddress, 3));
    eoc_ = false;
    doneAt_ = kNever;
    changed = true;
  } else if (!start && start_) {
    eoc_ = false;
    doneAt_ = now + kConversion;
    changed = true;
    Rescheduled();
  }
  start_ = start;
  if (oe != oe_) {
    oe_ = oe;
    changed = true;
  }
  if (changed) OutputsChanged(0, kPins, now);
}

void Adc::AdvanceTo(Time now) {
  if (doneAt_ > now) return;
  const Time at = doneAt_;
  doneAt_ = kNever;
  result_ = knobs_[static_cast<std::size_t>(channel_)];
  eoc_ = true;
  OutputsChanged(0, kPins, at);
}

void Adc::AppendJson(std::string& out) const {
  out += "{\"channel\":" + std::to_string(channel_) + ",\"eoc\":" + (eoc_ ? "1" : "0") + ",\"value\":\"" +
         Hex2(result_) + "\",\"knobs\":[";
  for (int i = 0; i < 8; ++i) {
    if (i > 0) out += ',';
    out += Quoted(Hex2(knobs_[static_cast<std::size_t>(i)]));
  }
  out += "]}";
}

// --- keys ---

bool Keys::Level(int pin) const {
  const int col = pin - 4;
  for (int row = 0; row < 4; ++row)
    if (down_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] && !Input(row)) return false;
  return true;
}

void Keys::AppendJson(std::string& out) const {
  out += "{\"down\":[";
  bool first = true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (down_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) {
        if (!first) out += ',';
        first = false;
        out += "[" + std::to_string(r) + "," + std::to_string(c) + "]";
      }
  out += "]}";
}

// --- buzzer ---

void Buzzer::Reset(Time now) {
  level_ = Input(0);
  now_ = now;
  lastRise_ = -1;
  period_ = 0;
}

void Buzzer::InputsChanged(Time now) {
  now_ = std::max(now_, now);
  const bool level = Input(0);
  if (level && !level_) {
    period_ = lastRise_ >= 0 ? now - lastRise_ : 0;
    lastRise_ = now;
  }
  level_ = level;
}

double Buzzer::Hz() const {
  const Time now = bus() != nullptr ? std::max(now_, bus()->now()) : now_;
  if (lastRise_ < 0 || period_ <= 0 || now - lastRise_ > kQuiet || period_ > kQuiet) return 0;
  return kProcessorHz / static_cast<double>(period_);
}

void Buzzer::AppendJson(std::string& out) const {
  out += "{\"level\":" + std::string(level_ ? "1" : "0") + ",\"hz\":" + std::to_string(std::llround(Hz())) + "}";
}

// --- scope ---

void Scope::Reset(Time now) {
  for (int i = 0; i < kTraces; ++i) {
    traces_[static_cast<std::size_t>(i)] = Trace();
    traces_[static_cast<std::size_t>(i)].Add(now, Input(i));
  }
}

void Scope::InputsChanged(Time now) {
  for (int i = 0; i < used; ++i) traces_[static_cast<std::size_t>(i)].Add(now, Input(i));
}

void Scope::AppendJson(std::string& out) const {
  out += "{\"traces\":[";
  for (int i = 0; i < used; ++i) {
    if (i > 0) out += ',';
    const Trace& t = traces_[static_cast<std::size_t>(i)];
    out += "{\"pin\":" + Quoted(labels[static_cast<std::size_t>(i)]) + ",\"level\":" + (Input(i) ? "1" : "0") +
           ",\"edges\":" + std::to_string(t.changes > 0 ? t.changes - 1 : 0) + "}";
  }
  out += "]}";
}

}  // namespace lab

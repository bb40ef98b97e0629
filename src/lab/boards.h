// The lab boards: what a student wires to the chips. Each board is a device
// without ports whose pins are the board's connector; the bench joins them
// to chip pins (bench.cpp). A board pin that nothing drives reads low.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lab/bus.h"

namespace lab {

class Board : public Device {
 public:
  Type type() const override { return Type::kBoard; }
  int PinCount() const override { return pins_; }
  std::string PinName(int pin) const override { return std::to_string(pin); }
  bool Pull(int) const override { return false; }
  // The board's options after its pins (sevenseg's "anode 6"); an error
  // message, or "".
  virtual std::string Options(const std::vector<std::string>& words);

 protected:
  Board(std::string kind, int pins) : Device(std::move(kind), -1), pins_(pins) {}
  unsigned Bits(int first, int n) const;

 private:
  int pins_;
};

// A level against time, kept for a scope: every change, the newest
// kKeep of them.
struct Trace {
  static constexpr std::size_t kKeep = 8192;
  std::deque<std::pair<Time, int>> points;
  uint64_t changes = 0;
  void Add(Time t, int v) {
    if (!points.empty() && points.back().second == v) return;
    points.emplace_back(t, v);
    ++changes;
    if (points.size() > kKeep) points.pop_front();
  }
  int At(Time t) const;  // the level at t (0 before the first point)
};

// 8 lamps on pins 0-7, lit while their line is high.
class Leds final : public Board {
 public:
  Leds() : Board("leds", 8) {}
  void AppendJson(std::string& out) const override;
  uint8_t lit() const { return static_cast<uint8_t>(Bits(0, 8)); }
};

// 8 switches driving pins 0-7: a closed switch drives its line high.
class Switches final : public Board {
 public:
  static constexpr Type kType = Type::kSwitches;
  Type type() const override { return kType; }
  Switches() : Board("switches", 8) {}
  bool Drives(int) const override { return true; }
  bool Level(int pin) const override { return (value_ >> pin) & 1; }
  void Set(uint8_t v, Time now) {
    value_ = v;
    OutputsChanged(0, 8, now);
  }
  uint8_t value() const { return value_; }
  void AppendJson(std::string& out) const override;

 private:
  uint8_t value_ = 0;
};

// Multiplexed seven-segment digits: pins 0-7 the segments (a..g, dp), 8-15
// the digit selects (bit i digit i). Common cathode: a segment lit while
// its line and its digit's select are high; common anode: while both are
// low. A segment stays visible for kPersistence after it goes dark.
class SevenSeg final : public Board {
 public:
  static constexpr Time kPersistence = 61440;  // 20 ms at 3.072 MHz
  SevenSeg() : Board("sevenseg", 16) {}
  std::string Options(const std::vector<std::string>& words) override;
  void InputsChanged(Time now) override;
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  // Segments of digit i visible at `now`.
  uint8_t Visible(int digit, Time now) const;

 private:
  uint8_t Lit(int digit) const;
  bool anode_ = false;
  int digits_ = 4;
  Time now_ = 0;
  std::array<std::array<Time, 8>, 8> darkAt_{};  // when each segment went dark; kNever while lit
  std::array<uint8_t, 8> lit_{};
};

// A four-way junction: pins 0-7 roads N (bits 0-3) and E (4-7), pins 8-15
// roads S and W; a road's nibble: red, amber, green, pedestrian walk.
class Traffic final : public Board {
 public:
  Traffic() : Board("traffic", 16) {}
  void AppendJson(std::string& out) const override;
};

// A four-phase stepper motor, coils A-D on pins 0-3, 1.8 degrees a full
// step (200 a turn). The rotor follows the coils: one coil (wave) or two
// adjacent (full) give the full-step positions, the patterns between them
// the half steps; a change to an adjacent position turns it one step, a
// pattern that pulls no way (none, or opposite coils) leaves it.
class Stepper final : public Board {
 public:
  Stepper() : Board("stepper", 4) {}
  void InputsChanged(Time now) override;
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  int64_t steps() const { return steps_; }
  // The rotor's position in half steps, 0 to 399.
  int position() const { return position_; }

 private:
  int64_t steps_ = 0;
  int position_ = 0;  // half steps, 0..399
  int phase_ = -1;    // the coils' position in half steps mod 8, -1 none
};

// An 8-bit DAC on pins 0-7 into a scope: every value with its time.
class Dac final : public Board {
 public:
  static constexpr Type kType = Type::kDac;
  Type type() const override { return kType; }
  Dac() : Board("dac", 8) {}
  void InputsChanged(Time now) override;
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  const Trace& trace() const { return trace_; }
  uint64_t samples() const { return samples_; }

 private:
  Trace trace_;
  int value_ = 0;
  uint64_t samples_ = 0;
};

// An 8-channel 8-bit converter (as the ADC0808/0809): pins 0-7 its output
// (driven while OE is high), 8-10 the channel address, 11 START (and ALE),
// 12 OE, 13 EOC. START's rising edge latches the channel and resets the
// converter (EOC low), its falling edge starts a conversion of
// kConversion T-states, after which the result is the knob's level and
// EOC goes high.
class Adc final : public Board {
 public:
  static constexpr Type kType = Type::kAdc;
  Type type() const override { return kType; }
  static constexpr Time kConversion = 307;  // 100 us at 3.072 MHz
  enum Pin { kData = 0, kAddress = 8, kStart = 11, kOe = 12, kEoc = 13, kPins = 14 };
  Adc() : Board("adc", kPins) {}
  bool Drives(int pin) const override { return pin == kEoc || (pin < kAddress && oe_); }
  bool Level(int pin) const override { return pin == kEoc ? eoc_ : (result_ >> pin) & 1; }
  void InputsChanged(Time now) override;
  void AdvanceTo(Time now) override;
  Time NextEvent() const override { return doneAt_; }
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  void SetKnob(int channel, uint8_t level) { knobs_[static_cast<std::size_t>(channel)] = level; }
  uint8_t knob(int channel) const { return knobs_[static_cast<std::size_t>(channel)]; }

 private:
  std::array<uint8_t, 8> knobs_{};
  int channel_ = 0;
  uint8_t result_ = 0;
  bool start_ = false, oe_ = false, eoc_ = true;
  Time doneAt_ = kNever;
};

// A 4x4 key matrix: the processor drives rows on pins 0-3, reads columns
// on pins 4-7. A key joins its row to its column: a column is low while a
// pressed key of it sits on a low row, and high otherwise.
class Keys final : public Board {
 public:
  static constexpr Type kType = Type::kKeys;
  Type type() const override { return kType; }
  Keys() : Board("keys", 8) {}
  bool Drives(int pin) const override { return pin >= 4; }
  bool Level(int pin) const override;
  bool Pull(int) const override { return true; }  // a row nothing drives is high
  void InputsChanged(Time now) override { OutputsChanged(4, 4, now); }
  void Set(int row, int col, bool down, Time now) {
    down_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = down;
    OutputsChanged(4, 4, now);
  }
  bool down(int row, int col) const { return down_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
  void AppendJson(std::string& out) const override;

 private:
  std::array<std::array<bool, 4>, 4> down_{};
};

// A buzzer on pin 0: its level and the tone's frequency, from the time
// between its last rising edges; silent after kQuiet without an edge.
class Buzzer final : public Board {
 public:
  static constexpr Time kQuiet = 153600;  // 50 ms
  Buzzer() : Board("buzzer", 1) {}
  void InputsChanged(Time now) override;
  void AdvanceTo(Time now) override { now_ = std::max(now_, now); }
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  double Hz() const;

 private:
  bool level_ = false;
  Time now_ = 0, lastRise_ = -1, period_ = 0;
};

// Up to four lines as traces.
class Scope final : public Board {
 public:
  static constexpr Type kType = Type::kScope;
  Type type() const override { return kType; }
  static constexpr int kTraces = 4;
  Scope() : Board("scope", kTraces) {}
  void InputsChanged(Time now) override;
  void AppendJson(std::string& out) const override;
  void Reset(Time now) override;
  // What each trace shows, as wired ("8253@84.OUT0").
  std::array<std::string, kTraces> labels;
  int used = 0;
  const Trace& trace(int i) const { return traces_[static_cast<std::size_t>(i)]; }

 private:
  std::array<Trace, kTraces> traces_;
};

}  // namespace lab

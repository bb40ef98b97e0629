// A chip on a bus of its own with a probe on its pins: the probe drives
// the lines a test chooses and reads the levels of all of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lab/bus.h"

struct Probe final : lab::Device {
  explicit Probe(int pins) : Device("probe", -1), pins_(pins), drive(static_cast<std::size_t>(pins)), level(drive) {}
  int PinCount() const override { return pins_; }
  std::string PinName(int pin) const override { return std::to_string(pin); }
  bool Drives(int pin) const override { return drive[static_cast<std::size_t>(pin)]; }
  bool Level(int pin) const override { return level[static_cast<std::size_t>(pin)]; }
  bool Pull(int) const override { return true; }
  void InputsChanged(lab::Time) override { ++heard; }

  // Drives pins [first, first+n) with the bits of v (or lets them go).
  void Set(int first, int n, unsigned v, bool driven = true, lab::Time now = 0) {
    for (int i = 0; i < n; ++i) {
      drive[static_cast<std::size_t>(first + i)] = driven;
      level[static_cast<std::size_t>(first + i)] = (v >> i) & 1;
    }
    OutputsChanged(first, n, now);
  }
  void Line(int pin, bool v, lab::Time now = 0) { Set(pin, 1, v ? 1 : 0, true, now); }
  // The levels of pins [first, first+n) as bits.
  unsigned Read(int first, int n) const {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<unsigned>(Input(first + i)) << i;
    return v;
  }

  int pins_;
  std::vector<bool> drive, level;
  int heard = 0;
};

// `chip` on a bus, pin i joined to the probe's pin i (its first `pins`,
// or all).
template <class Chip>
struct OnBus {
  lab::Bus bus;
  Chip* chip = nullptr;
  Probe* probe = nullptr;
  explicit OnBus(std::unique_ptr<Chip> c, int pins = -1) {
    chip = c.get();
    if (pins < 0) pins = chip->PinCount();
    bus.Add(std::move(c));
    auto p = std::make_unique<Probe>(pins);
    probe = p.get();
    bus.Add(std::move(p));
    for (int i = 0; i < pins; ++i) bus.Connect({chip, i}, {probe, i});
  }
};

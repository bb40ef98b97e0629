#include "lab/i8253.h"

namespace lab {

I8253::I8253(int port, long hz, bool is8254)
    : Device(std::string(is8254 ? "8254@" : "8253@") + Hex2(static_cast<unsigned>(port)), port),
      hz_(hz),
      is8254_(is8254) {}

std::string I8253::PinName(int pin) const {
  return std::string(pin < kGate ? "OUT" : pin < kClk ? "GATE" : "CLK") + static_cast<char>('0' + pin % 3);
}

// --- one counter ---

uint32_t I8253::Counter::Num(uint16_t v) const {
  if (!bcd) return v;
  return ((v >> 12) & 15) * 1000u + ((v >> 8) & 15) * 100u + ((v >> 4) & 15) * 10u + (v & 15);
}

uint16_t I8253::Counter::Reg(uint32_t n) const {
  if (!bcd) return static_cast<uint16_t>(n);
  return static_cast<uint16_t>((n / 1000 % 10) << 12 | (n / 100 % 10) << 8 | (n / 10 % 10) << 4 | n % 10);
}

uint16_t I8253::Counter::Dec(uint16_t v, uint32_t by) const {
  const uint32_t m = Modulus();
  return Reg((Num(v) % m + m - by % m) % m);
}

bool I8253::Counter::Counting() const {
  if (!loaded) return false;
  switch (mode) {
    case 0: return gate && !holding;
    case 1:
    case 5: return true;
    case 3: return gate && !stuck;
    default: return gate;
  }
}

void I8253::Counter::Reload3() {
  const uint32_t n = Num(cr);
  nullCount = false;
  odd = n % 2 == 1;
  stuck = n == 1;  // no low half: OUT stays high
  ce = odd ? Reg(n - 1) : cr;
}

uint64_t I8253::Counter::UntilEvent() const {
  if (loadPending || trigger || extra || strobeLow) return 1;
  if (!Counting()) return 0;
  const uint32_t n = Num(ce), m = Modulus();
  switch (mode) {
    case 2: return n == 1 ? 1 : n == 0 ? m - 1 : n - 1;
    case 3: return n == 0 ? m / 2 : n / 2;
    default:
      if (!armed) return 0;
      return n == 0 ? m : n;
  }
}

void I8253::Counter::Pulse() {
  if (strobeLow) {
    out = true;
    strobeLow = false;
  }
  switch (mode) {
    case 0:
    case 4:
      if (holding) return;
      if (loadPending) {
        ce = cr;
        loaded = armed = true;
        loadPending = nullCount = false;
        return;
      }
      if (!loaded || !gate) return;
      ce = Dec(ce, 1);
      if (armed && Num(ce) == 0) {
        armed = false;
        if (mode == 0) {
          out = true;
        } else {
          out = false;
          strobeLow = true;
        }
      }
      return;
    case 1:
    case 5:
      if (trigger) {
        trigger = false;
        ce = cr;
        loaded = armed = true;
        nullCount = false;
        if (mode == 1) out = false;
        return;
      }
      if (!loaded) return;
      ce = Dec(ce, 1);
      if (armed && Num(ce) == 0) {
        armed = false;
        if (mode == 1) {
          out = true;
        } else {
          out = false;
          strobeLow = true;
        }
      }
      return;
    case 2:
      if (loadPending || trigger) {
        loadPending = trigger = nullCount = false;
        ce = cr;
        loaded = true;
        out = true;
        return;
      }
      if (!loaded || !gate) return;
      if (Num(ce) == 1) {
        ce = cr;
        nullCount = false;
        out = true;
        return;
      }
      ce = Dec(ce, 1);
      if (Num(ce) == 1) out = false;
      return;
    default:  // 3
      if (loadPending || trigger) {
        loadPending = trigger = extra = false;
        Reload3();
        loaded = true;
        out = true;
        return;
      }
      if (!loaded || !gate || stuck) return;
      if (extra) {
        extra = false;
        out = false;
        Reload3();
        return;
      }
      ce = Dec(ce, 2);
      if (Num(ce) == 0) {
        if (odd && out) {
          extra = true;
        } else {
          out = !out;
          Reload3();
        }
      }
      return;
  }
}

void I8253::Counter::Advance(uint64_t n) {
  const uint32_t step = mode == 3 ? 2 : 1, m = Modulus();
  while (n > 0) {
    const uint64_t k = UntilEvent();
    if (k == 0 || k > n) {
      if (Counting()) ce = Dec(ce, static_cast<uint32_t>((n % m) * step % m));
      return;
    }
    if (k > 1) ce = Dec(ce, static_cast<uint32_t>(((k - 1) % m) * step % m));
    Pulse();
    n -= k;
  }
}

uint8_t I8253::Counter::Status() const {
  return static_cast<uint8_t>((out ? 0x80 : 0) | (nullCount ? 0x40 : 0) | (rw << 4) | (modeBits << 1) | (bcd ? 1 : 0));
}

// --- the chip ---

// t * hz / 3072000 and its inverse, split so that no product passes 64
// bits: with t = q * 3072000 + r, t * hz / 3072000 = q * hz + r * hz / 3072000.
uint64_t I8253::PulsesAt(Time t) const {
  if (t <= 0) return 0;
  constexpr uint64_t kT = 3'072'000;
  const uint64_t u = static_cast<uint64_t>(t), hz = static_cast<uint64_t>(hz_);
  return u / kT * hz + u % kT * hz / kT;
}

Time I8253::TimeOfPulse(uint64_t p) const {
  constexpr uint64_t kT = 3'072'000;
  const uint64_t hz = static_cast<uint64_t>(hz_);
  return static_cast<Time>(p / hz * kT + (p % hz * kT + hz - 1) / hz);
}

Time I8253::NextEvent() const {
  Time next = kNever;
  for (int i = 0; i < 3; ++i) {
    // An OUT nobody hears changes in its own time; a counter on a CLK line
    // moves when that line does.
    if (net(kOut + i) < 0 || External(i)) continue;
    const uint64_t k = counters_[i].UntilEvent();
    if (k > 0) next = std::min(next, TimeOfPulse(pulses_ + k));
  }
  return next;
}

void I8253::AdvanceTo(Time now) {
  if (now <= now_) return;
  now_ = now;
  const uint64_t p = PulsesAt(now);
  if (p <= pulses_) return;
  bool before[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = counters_[i].out;
    if (!External(i)) counters_[i].Advance(p - pulses_);
  }
  pulses_ = p;
  for (int i = 0; i < 3; ++i)
    if (counters_[i].out != before[i]) OutputsChanged(kOut + i, 1, now);
}

void I8253::Reset(Time now) {
  for (int i = 0; i < 3; ++i) {
    const bool was = counters_[i].out;
    counters_[i] = Counter();
    counters_[i].gate = Input(kGate + i);
    counters_[i].clk = Input(kClk + i);
    if (counters_[i].out != was) OutputsChanged(kOut + i, 1, now);
  }
}

void I8253::InputsChanged(Time now) {
  bool before[3];
  for (int i = 0; i < 3; ++i) {
    Counter& c = counters_[i];
    before[i] = c.out;
    const bool clk = Input(kClk + i);
    const bool falling = c.clk && !clk;
    c.clk = clk;
    const bool g = Input(kGate + i);
    if (g == c.gate) {
      if (falling && External(i)) c.Pulse();
      continue;
    }
    c.gate = g;
    if (g && c.haveCount && (c.mode == 1 || c.mode == 2 || c.mode == 3 || c.mode == 5)) c.trigger = true;
    if (!g && (c.mode == 2 || c.mode == 3)) {
      c.out = true;
      c.extra = false;
    }
    if (falling && External(i)) c.Pulse();
  }
  for (int i = 0; i < 3; ++i)
    if (counters_[i].out != before[i]) OutputsChanged(kOut + i, 1, now);
}

void I8253::Control(uint8_t v) {
  const int sc = v >> 6;
  if (sc == 3) {
    if (!is8254_) return;  // the 8253 has no read-back
    for (int i = 0; i < 3; ++i) {
      if (!(v & (2 << i))) continue;
      Counter& c = counters_[i];
      if (!(v & 0x20) && !c.latched) {
        c.ol = c.ce;
        c.latched = true;
        c.readHigh = false;
      }
      if (!(v & 0x10) && !c.statusLatched) {
        c.status = c.Status();
        c.statusLatched = true;
      }
    }
    return;
  }
  Counter& c = counters_[sc];
  const int rw = (v >> 4) & 3;
  if (rw == 0) {
    // A second latch before the first is read is ignored.
    if (!c.latched) {
      c.ol = c.ce;
      c.latched = true;
      c.readHigh = false;
    }
    return;
  }
  const uint16_t ce = c.ce;
  const bool gate = c.gate, clk = c.clk;
  c = Counter();
  c.ce = ce;
  c.gate = gate;
  c.clk = clk;
  c.programmed = true;
  c.rw = rw;
  c.modeBits = static_cast<uint8_t>((v >> 1) & 7);
  c.mode = c.modeBits > 5 ? c.modeBits - 4 : c.modeBits;
  c.bcd = (v & 1) != 0;
  c.out = c.mode != 0;
  c.nullCount = true;
}

void I8253::WriteCount(Counter& c, uint8_t v) {
  if (!c.programmed) return;
  if (c.rw == 1) {
    c.cr = v;
  } else if (c.rw == 2) {
    c.cr = static_cast<uint16_t>(v << 8);
  } else if (!c.writeHigh) {
    c.cr = static_cast<uint16_t>((c.cr & 0xFF00) | v);
    c.writeHigh = true;
    if (c.mode == 0) {
      c.holding = true;
      c.out = false;
    }
    return;
  } else {
    c.cr = static_cast<uint16_t>((c.cr & 0x00FF) | v << 8);
    c.writeHigh = false;
  }
  c.nullCount = true;
  c.haveCount = true;
  c.holding = false;
  switch (c.mode) {
    case 0:
      c.out = false;
      c.loadPending = true;
      break;
    case 4: c.loadPending = true; break;
    case 2:
    case 3:
      if (!c.loaded) c.loadPending = true;
      break;
    default: break;  // 1 and 5 wait for GATE
  }
}

uint8_t I8253::In(int offset, Time) {
  if (offset == 3) return 0xFF;
  Counter& c = counters_[offset];
  if (c.statusLatched) {
    c.statusLatched = false;
    return c.status;
  }
  const uint16_t v = c.latched ? c.ol : c.ce;
  switch (c.rw) {
    case 1: c.latched = false; return static_cast<uint8_t>(v);
    case 2: c.latched = false; return static_cast<uint8_t>(v >> 8);
    default:
      if (!c.readHigh) {
        c.readHigh = true;
        return static_cast<uint8_t>(v);
      }
      c.readHigh = false;
      c.latched = false;
      return static_cast<uint8_t>(v >> 8);
  }
}

void I8253::Out(int offset, uint8_t v, Time now) {
  bool before[3];
  for (int i = 0; i < 3; ++i) before[i] = counters_[i].out;
  if (offset == 3) {
    Control(v);
  } else {
    WriteCount(counters_[offset], v);
  }
  for (int i = 0; i < 3; ++i)
    if (counters_[i].out != before[i]) OutputsChanged(kOut + i, 1, now);
}

void I8253::AppendJson(std::string& out) const {
  out += "{\"chip\":\"" + std::string(is8254_ ? "8254" : "8253") + "\",\"port\":\"" +
         Hex2(static_cast<unsigned>(port())) + "\",\"hz\":" + std::to_string(hz_) + ",\"counters\":[";
  for (int i = 0; i < 3; ++i) {
    const Counter& c = counters_[i];
    if (i > 0) out += ',';
    out += "{\"mode\":" + (c.programmed ? std::to_string(c.mode) : std::string("null")) +
           ",\"bcd\":" + (c.bcd ? "1" : "0") + ",\"rw\":" + std::to_string(c.rw) + ",\"count\":\"" + Hex4(c.ce) +
           "\",\"initial\":\"" + Hex4(c.cr) + "\",\"out\":" + (c.out ? "1" : "0") + ",\"gate\":" + (c.gate ? "1" : "0") +
           "}";
  }
  out += "]}";
}

}  // namespace lab

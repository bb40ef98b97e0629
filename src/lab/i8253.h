// The Intel 8253 / 8254 programmable interval timer at four ports:
// counters 0, 1, 2 and the control word (offsets 0 to 3), each counter
// clocked at the chip's rate (`hz`, pulses counted from the bench's start).
//
// Control word: D7-D6 the counter (11: the 8254's read-back), D5-D4 how
// the count is read and written (00 latch the count, 01 low byte only, 10
// high byte only, 11 low then high), D3-D1 the mode (x10 is 2, x11 is 3),
// D0 BCD (four decimal digits) or binary.
// Read-back (8254): D5 = 0 latches the counts, D4 = 0 the status bytes, of
// the counters in D3 (2), D2 (1), D1 (0). A status byte: D7 OUT, D6 null
// count, D5-D0 as programmed. A latched status is read before a latched
// count.
//
// As the datasheet's waveforms: a count written is loaded into the
// counting element on the next clock pulse, which does not count (in modes
// 1 and 5 the pulse after GATE's rising edge loads it). A count of 0 is
// 65536 (10000 in BCD).
//   0  OUT low from the control word or a count; high when the count
//      reaches 0. The first byte of a two-byte count stops the count.
//   1  OUT low from the load to the count's end (a one-shot); GATE's rising
//      edge starts it again.
//   2  OUT low for the one pulse at a count of 1, then the count reloads:
//      a period of N pulses.
//   3  a square wave of N pulses: high for (N+1)/2, low for N/2 (the count
//      steps by 2; an odd count loads N-1, and the high half waits a pulse).
//   4  OUT low for one pulse when the count reaches 0.
//   5  as 4, started by GATE's rising edge.
// GATE low stops the count in modes 0, 2, 3 and 4, and sets OUT high at
// once in 2 and 3, whose rising edge reloads the count. A new count written
// while counting: modes 0 and 4 load it at the next pulse; 2 and 3 at the
// end of the period (or half period); 1 and 5 at the next trigger. After
// its end a count goes on down (65535, 65534, ...; OUT unchanged) in modes
// 0, 1, 4 and 5.
// CLK: a counter whose CLK pin is wired counts the falling edges of that
// line (another counter's OUT, a port line) instead of the chip's clock,
// so counters cascade.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "lab/bus.h"

namespace lab {

class I8253 final : public Device {
 public:
  static constexpr Type kType = Type::kI8253;
  Type type() const override { return kType; }
  I8253(int port, long hz, bool is8254);

  // Pins 0-2 OUT0-2, 3-5 GATE0-2, 6-8 CLK0-2.
  static constexpr int kOut = 0, kGate = 3, kClk = 6;

  long hz() const { return hz_; }
  bool is8254() const { return is8254_; }

  int PortCount() const override { return 4; }
  uint8_t In(int offset, Time now) override;
  void Out(int offset, uint8_t v, Time now) override;
  void AdvanceTo(Time now) override;
  Time NextEvent() const override;
  int PinCount() const override { return 9; }
  std::string PinName(int pin) const override;
  bool Drives(int pin) const override { return pin < kGate; }
  bool Level(int pin) const override { return counters_[pin].out; }
  void InputsChanged(Time now) override;
  void Reset(Time now) override;
  void AppendJson(std::string& out) const override;

  struct Counter {
    bool programmed = false;
    int mode = 0;
    uint8_t modeBits = 0;  // D3-D1 as written
    bool bcd = false;
    int rw = 3;
    uint16_t cr = 0;  // the count register
    uint16_t ce = 0;  // the counting element
    bool out = true;
    bool gate = true;
    bool clk = true;  // a wired CLK line as last seen
    bool haveCount = false;  // a whole count has been written since the control word
    bool loaded = false;     // the counting element holds a count
    bool loadPending = false, trigger = false, extra = false, strobeLow = false, armed = false, holding = false;
    bool odd = false, stuck = false;  // mode 3: the count is odd; a count of 1
    bool nullCount = false;
    bool writeHigh = false;  // the next byte written is the high byte (form 11)
    bool readHigh = false;   // the next byte read is the high byte (form 11)
    bool latched = false, statusLatched = false;
    uint16_t ol = 0;
    uint8_t status = 0;

    void Pulse();
    // n pulses, the plain ones in bulk.
    void Advance(uint64_t n);
    // Pulses up to the next one that does more than count (0: none will).
    uint64_t UntilEvent() const;
    uint8_t Status() const;

   private:
    uint32_t Num(uint16_t v) const;
    uint16_t Reg(uint32_t n) const;
    uint32_t Modulus() const { return bcd ? 10000 : 65536; }
    uint16_t Dec(uint16_t v, uint32_t by) const;
    bool Counting() const;
    void Reload3();
  };
  const Counter& counter(int i) const { return counters_[i]; }

 private:
  // Clock pulses from the bench's start to time t, and the time of pulse p.
  uint64_t PulsesAt(Time t) const;
  Time TimeOfPulse(uint64_t p) const;
  void WriteCount(Counter& c, uint8_t v);
  // The counter counts its CLK line's edges, not the chip's clock.
  bool External(int i) const { return net(kClk + i) >= 0; }
  void Control(uint8_t v);

  long hz_;
  bool is8254_;
  Counter counters_[3];
  Time now_ = 0;
  uint64_t pulses_ = 0;
};

}  // namespace lab

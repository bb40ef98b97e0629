// The 8253/8254 from tables: each mode's OUT waveform and count sequence
// pulse by pulse after a count is written (as the datasheet's waveforms
// draw them), BCD, the read and write forms, the latch, GATE, the 8254's
// read-back, and the bulk count that skips plain pulses giving what pulse
// by pulse gives.
#include <gtest/gtest.h>

#include <random>

#include "lab/bench.h"
#include "lab/i8253.h"
#include "lab_fixture.h"

namespace {

using lab::I8253;

// The chip clocked at the processor's rate: one pulse a T-state, so pulse
// p falls at time p. The probe drives the GATEs (pins 3-5), high unless a
// test says otherwise; the CLK pins are left to the chip's clock.
struct Pit : OnBus<I8253> {
  explicit Pit(bool is8254 = true) : OnBus(std::make_unique<I8253>(0x84, 3'072'000, is8254), I8253::kClk) {
    probe->Set(I8253::kGate, 3, 7);
  }
  lab::Time t = 0;
  void Write(int offset, uint8_t v) { chip->Out(offset, v, t); }
  uint8_t Read(int offset) { return chip->In(offset, t); }
  void To(lab::Time when) {
    t = when;
    chip->AdvanceTo(t);
  }
  void Gate(int counter, bool level) {
    chip->AdvanceTo(t);
    probe->Line(I8253::kGate + counter, level, t);
  }
  const I8253::Counter& c0() { return chip->counter(0); }
};

struct Wave {
  const char* what;
  uint8_t control;     // counter 0, low byte only unless said
  uint16_t count;
  bool trigger;        // a rising GATE edge just after the count (modes 1, 5)
  const char* out;     // OUT after the count is written, then after each pulse
  std::vector<uint16_t> counts;  // the counting element after each pulse
};

// rw = 01 (low byte only): control 0x10 | mode << 1.
const Wave kWaves[] = {
    {"mode 0, N=4: high N+1 pulses after the count", 0x10, 4, false, "0000011111",
     {4, 3, 2, 1, 0, 0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC}},
    {"mode 1, N=3: low from the pulse after the trigger, for N pulses", 0x12, 3, true, "1000111",
     {3, 2, 1, 0, 0xFFFF, 0xFFFE}},
    {"mode 2, N=4: low for one pulse in four", 0x14, 4, false, "111101110111",
     {4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2}},
    {"mode 2, N=2", 0x14, 2, false, "1101010", {2, 1, 2, 1, 2, 1}},
    {"mode 3, N=4: two high, two low", 0x16, 4, false, "111001100", {4, 2, 4, 2, 4, 2, 4, 2}},
    {"mode 3, N=5: three high, two low", 0x16, 5, false, "11110011100111", {4, 2, 0, 4, 2, 4, 2, 0, 4, 2, 4, 2, 0}},
    {"mode 3, N=2", 0x16, 2, false, "1101010", {2, 2, 2, 2, 2, 2}},
    {"mode 4, N=3: one low pulse, N+1 pulses after the count", 0x18, 3, false, "11110111",
     {3, 2, 1, 0, 0xFFFF, 0xFFFE, 0xFFFD}},
    {"mode 5, N=3: as mode 4 from the trigger", 0x1A, 3, true, "11110111", {3, 2, 1, 0, 0xFFFF, 0xFFFE, 0xFFFD}},
    {"mode 6 is mode 2", 0x1C, 3, false, "1110110", {3, 2, 1, 3, 2, 1}},
    {"mode 7 is mode 3", 0x1E, 4, false, "111001", {4, 2, 4, 2, 4}},
};

class PitWave : public testing::TestWithParam<Wave> {};

TEST_P(PitWave, OutAndTheCountPulseByPulse) {
  const Wave& w = GetParam();
  Pit p;
  if (w.trigger) p.Gate(0, false);
  p.Write(3, w.control);
  p.Write(0, static_cast<uint8_t>(w.count));
  if (w.trigger) p.Gate(0, true);
  std::string out(1, p.c0().out ? '1' : '0');
  std::vector<uint16_t> counts;
  for (std::size_t pulse = 1; pulse < std::string(w.out).size(); ++pulse) {
    p.To(static_cast<lab::Time>(pulse));
    out += p.c0().out ? '1' : '0';
    if (counts.size() < w.counts.size()) counts.push_back(p.c0().ce);
  }
  EXPECT_EQ(out, w.out);
  EXPECT_EQ(counts, w.counts);
  // OUT on the pin is the counter's OUT.
  EXPECT_EQ(p.probe->Read(I8253::kOut, 1), p.c0().out ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, PitWave, testing::ValuesIn(kWaves));

TEST(Pit, BcdCountsInDecimalAndWrapsTo9999) {
  Pit p;
  p.Write(3, 0x31);  // counter 0, low then high, mode 0, BCD
  p.Write(0, 0x12);
  p.Write(0, 0x00);
  std::vector<uint16_t> seen;
  for (int pulse = 1; pulse <= 15; ++pulse) {
    p.To(pulse);
    seen.push_back(p.c0().ce);
  }
  const std::vector<uint16_t> want = {0x12, 0x11, 0x10, 0x09, 0x08, 0x07, 0x06, 0x05,
                                      0x04, 0x03, 0x02, 0x01, 0x00, 0x9999, 0x9998};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(p.c0().out);
  // BCD 0 is 10000 pulses: mode 2 with 0000 has that period.
  Pit q;
  q.Write(3, 0x35);
  q.Write(0, 0x00);
  q.Write(0, 0x00);
  q.To(1);
  EXPECT_EQ(q.c0().ce, 0x0000);
  q.To(2);
  EXPECT_EQ(q.c0().ce, 0x9999);
  q.To(10000);
  EXPECT_FALSE(q.c0().out);
  q.To(10001);
  EXPECT_TRUE(q.c0().out);
}

// The four forms: low byte only, high byte only, low then high; and the
// latch command.
TEST(Pit, ReadAndWriteForms) {
  struct Form {
    uint8_t control;
    std::vector<uint8_t> writes;
    uint16_t count;
    std::vector<uint8_t> reads;  // right after the load pulse
  };
  const Form forms[] = {
      {0x10, {0x34}, 0x0034, {0x34, 0x34}},
      {0x20, {0x12}, 0x1200, {0x12, 0x12}},
      {0x30, {0x34, 0x12}, 0x1234, {0x34, 0x12, 0x34}},
  };
  for (const Form& f : forms) {
    Pit p;
    p.Write(3, f.control);
    for (uint8_t b : f.writes) p.Write(0, b);
    p.To(1);
    EXPECT_EQ(p.c0().ce, f.count);
    p.Gate(0, false);  // held, so that the reads see one count
    std::vector<uint8_t> reads;
    for (std::size_t i = 0; i < f.reads.size(); ++i) reads.push_back(p.Read(0));
    EXPECT_EQ(reads, f.reads) << "control " << int(f.control);
  }
}

TEST(Pit, LatchHoldsTheCountUntilReadAndASecondLatchIsIgnored) {
  Pit p;
  p.Write(3, 0x34);  // counter 0, low then high, mode 2
  p.Write(0, 0x00);
  p.Write(0, 0x10);  // 1000h
  p.To(1);
  p.To(0x11);        // 16 pulses later: 0FF0h
  p.Write(3, 0x00);  // latch counter 0
  p.To(0x40);
  p.Write(3, 0x00);  // ignored: the first latch is not read yet
  p.To(0x80);
  EXPECT_EQ(p.Read(0), 0xF0);
  p.To(0x90);
  EXPECT_EQ(p.Read(0), 0x0F);
  // Read again, unlatched: the count as it is now.
  EXPECT_EQ(p.Read(0), static_cast<uint8_t>(p.c0().ce));
  EXPECT_EQ(p.Read(0), static_cast<uint8_t>(p.c0().ce >> 8));
  EXPECT_EQ(p.c0().ce, 0x1000 - 0x8F);
}

TEST(Pit, GateHoldsTheCountAndInModesTwoAndThreeSetsOutHighAndReloads) {
  // Mode 0: GATE low holds the count; OUT is unchanged.
  Pit p;
  p.Write(3, 0x10);
  p.Write(0, 5);
  p.To(2);  // loaded, one count: 4
  p.Gate(0, false);
  p.To(10);
  EXPECT_EQ(p.c0().ce, 4);
  EXPECT_FALSE(p.c0().out);
  p.Gate(0, true);
  p.To(14);
  EXPECT_EQ(p.c0().ce, 0);
  EXPECT_TRUE(p.c0().out);

  // Mode 2: OUT low at the count of 1; GATE low sets it high at once and
  // its rising edge reloads the count on the next pulse.
  Pit q;
  q.Write(3, 0x14);
  q.Write(0, 6);
  q.To(6);  // 6, 5, 4, 3, 2, 1
  EXPECT_FALSE(q.c0().out);
  q.Gate(0, false);
  EXPECT_TRUE(q.c0().out);
  q.To(20);
  EXPECT_EQ(q.c0().ce, 1);
  q.Gate(0, true);
  q.To(21);
  EXPECT_EQ(q.c0().ce, 6);
  q.To(26);
  EXPECT_FALSE(q.c0().out);

  // Mode 1: a trigger during the one-shot starts it again.
  Pit r;
  r.Gate(0, false);
  r.Write(3, 0x12);
  r.Write(0, 4);
  r.Gate(0, true);
  r.To(3);  // load, 3, 2
  EXPECT_FALSE(r.c0().out);
  r.Gate(0, false);
  r.Gate(0, true);
  r.To(4);
  EXPECT_EQ(r.c0().ce, 4);
  r.To(7);
  EXPECT_FALSE(r.c0().out);
  r.To(8);
  EXPECT_TRUE(r.c0().out);
}

TEST(Pit, NewCountsTakeEffectAsEachModeSays) {
  // Mode 2: at the end of the period.
  Pit p;
  p.Write(3, 0x14);
  p.Write(0, 5);
  p.To(2);
  p.Write(0, 3);
  std::string out;
  for (int pulse = 3; pulse <= 12; ++pulse) {
    p.To(pulse);
    out += p.c0().out ? '1' : '0';
  }
  EXPECT_EQ(out, "1101101101");  // the rest of 5 (4, 3, 2, 1), then periods of 3

  // Mode 0: on the next pulse; the first byte of two stops the count.
  Pit q;
  q.Write(3, 0x30);
  q.Write(0, 0x10);
  q.Write(0, 0x00);
  q.To(5);
  EXPECT_EQ(q.c0().ce, 0x0C);
  q.Write(0, 0x03);
  q.To(9);
  EXPECT_EQ(q.c0().ce, 0x0C);
  q.Write(0, 0x00);
  q.To(10);
  EXPECT_EQ(q.c0().ce, 0x03);
}

TEST(Pit, ReadBackLatchesStatusAndCountOfTheChosenCounters) {
  Pit p;
  p.Write(3, 0x36);  // counter 0, low then high, mode 3, binary
  p.Write(3, 0xB4);  // counter 2, low then high, mode 2
  // Status before a count: OUT high, null count.
  p.Write(3, 0xE2);  // read-back: status of counter 0
  EXPECT_EQ(p.Read(0), 0xC0 | 0x36);
  p.Write(0, 0x10);
  p.Write(0, 0x00);
  p.Write(2, 0x00);
  p.Write(2, 0x01);
  p.To(1);
  // Status and count of counters 0 and 2: the status comes first.
  p.Write(3, 0xCA);
  p.To(50);
  EXPECT_EQ(p.Read(0), 0x80 | 0x36);  // loaded: no null count
  EXPECT_EQ(p.Read(0), 0x10);
  EXPECT_EQ(p.Read(0), 0x00);
  EXPECT_EQ(p.Read(2), 0x80 | 0x34);
  EXPECT_EQ(p.Read(2), 0x00);
  EXPECT_EQ(p.Read(2), 0x01);
  // The 8253 has no read-back: the word changes nothing.
  Pit old(false);
  old.Write(3, 0x10);
  old.Write(0, 9);
  old.To(1);
  old.Write(3, 0xE2);
  EXPECT_EQ(old.Read(0), 9);
}

// The bulk count (the chip skips pulses that only count) against one
// pulse at a time, for every mode, counts and GATE changes at random.
TEST(Pit, BulkCountingMatchesPulseByPulse) {
  std::mt19937 rng(8253);
  for (int round = 0; round < 300; ++round) {
    const int mode = static_cast<int>(rng() % 6);
    const bool bcd = rng() % 2;
    const uint8_t control = static_cast<uint8_t>(0x30 | mode << 1 | (bcd ? 1 : 0));
    const uint16_t count = static_cast<uint16_t>(bcd ? (rng() % 0x30 + 2) : (rng() % 300 + 2));
    Pit a, b;
    for (Pit* p : {&a, &b}) {
      p->Write(3, control);
      p->Write(0, static_cast<uint8_t>(count));
      p->Write(0, static_cast<uint8_t>(count >> 8));
    }
    lab::Time t = 0;
    for (int leg = 0; leg < 6; ++leg) {
      const lab::Time next = t + 1 + static_cast<lab::Time>(rng() % 700);
      for (lab::Time s = t + 1; s <= next; ++s) a.To(s);
      b.To(next);
      t = next;
      ASSERT_EQ(a.c0().ce, b.c0().ce) << "round " << round << " mode " << mode << " count " << count;
      ASSERT_EQ(a.c0().out, b.c0().out) << "round " << round << " mode " << mode << " count " << count;
      if (rng() % 3 == 0) {
        const bool g = rng() % 2;
        a.Gate(0, g);
        b.Gate(0, g);
      }
    }
  }
}

TEST(Pit, ClockRateSetsThePulsesPerTState) {
  // At 1.536 MHz a pulse falls every second T-state: mode 3 with 1536
  // gives 1 kHz, a period of 3072 T-states.
  lab::Bus bus;
  auto chip = std::make_unique<I8253>(0x84, 1'536'000, false);
  I8253* c = chip.get();
  bus.Add(std::move(chip));
  c->Out(3, 0x36, 0);
  c->Out(0, 0x00, 0);
  c->Out(0, 0x06, 0);
  c->AdvanceTo(2);  // the load pulse
  c->AdvanceTo(2 + 1536);
  EXPECT_FALSE(c->counter(0).out);
  c->AdvanceTo(2 + 3071);
  EXPECT_FALSE(c->counter(0).out);
  c->AdvanceTo(2 + 3072);
  EXPECT_TRUE(c->counter(0).out);
}

}  // namespace

namespace {

// Counters in cascade: counter 0's OUT clocks counter 1, which counts its
// falling edges (a period of 4 x 3 pulses); a port line clocks another by
// hand.
TEST(Pit, AWiredClkCountsTheEdgesOfItsLine) {
  lab::Bench bench;
  ASSERT_EQ(bench.Command("device 8254 84 3072000"), "");
  ASSERT_EQ(bench.Command("wire 8254@84.OUT0 8254@84.CLK1"), "");
  ASSERT_EQ(bench.Command("wire scope 8254@84.OUT1"), "");
  lab::Bus& bus = bench.bus();
  bus.Out(0x87, 0x16);  // counter 0: mode 3, 4: OUT falls every 4 pulses
  bus.Out(0x84, 4);
  bus.Out(0x87, 0x54);  // counter 1: mode 2, 3 of counter 0's periods
  bus.Out(0x85, 3);
  bus.Elapse(100);
  // Counter 0 loads at 11 and falls at 13, 17, 21, ...: counter 1 loads on
  // the first fall, counts 2 and 1 on the next two (OUT1 low at 21), and
  // reloads on the fourth (25).
  EXPECT_EQ(bench.ScopeJson(0),
            "{\"time\":100,\"hz\":3072000,\"traces\":[{\"name\":\"8254@84.OUT1\",\"points\":[[0,1],[21,0],[25,1],"
            "[33,0],[37,1],[45,0],[49,1],[57,0],[61,1],[69,0],[73,1],[81,0],[85,1],[93,0],[97,1]]}]}");

  ASSERT_EQ(bench.Command("device 8255 80"), "");
  ASSERT_EQ(bench.Command("wire 8255@80.PC0 8254@84.CLK2"), "");
  bus.Out(0x83, 0x80);
  bus.Out(0x87, 0x90);  // counter 2: mode 0, low byte
  bus.Out(0x86, 3);
  for (int edge = 0; edge < 3; ++edge) {
    bus.Out(0x83, 0x01);
    bus.Out(0x83, 0x00);  // PC0 falls: a pulse
  }
  bus.Elapse(1000);     // the chip's own clock does not move it
  bus.Out(0x87, 0x80);
  EXPECT_EQ(bus.In(0x86), 1);  // loaded on the first fall, 2 and 1 on the next
  bus.Out(0x83, 0x01);
  bus.Out(0x83, 0x00);
  EXPECT_EQ(bench.StateJson().find("\"count\":\"0000\",\"initial\":\"0003\",\"out\":1") != std::string::npos, true);
}

}  // namespace

// The 8255A from tables: every mode 0 control word with what each port
// reads and drives, the bit set/reset of every line, the reset of the
// latches by a control word, and the mode 1 and mode 2 handshakes step by
// step.
#include <gtest/gtest.h>

#include "lab/i8255.h"
#include "lab_fixture.h"

namespace {

using lab::I8255;

constexpr int A = 0x80, B = 0x81, C = 0x82, CW = 0x83;

struct Ppi : OnBus<I8255> {
  Ppi() : OnBus(std::make_unique<I8255>(0x80)) {}
};

TEST(Ppi, PowersOnWithEveryPortAnInputInModeZero) {
  Ppi p;
  EXPECT_EQ(p.chip->control(), 0x9B);
  // Nothing drives the lines: the probe's pull-ups read FF.
  EXPECT_EQ(p.bus.In(A), 0xFF);
  p.probe->Set(0, 24, 0x5AC33C);
  EXPECT_EQ(p.bus.In(A), 0x3C);
  EXPECT_EQ(p.bus.In(B), 0xC3);
  EXPECT_EQ(p.bus.In(C), 0x5A);
}

// All sixteen directions of mode 0: each output port drives its latch and
// reads it back, each input port reads its lines, port C by halves.
TEST(Ppi, ModeZeroInEverySixteenDirections) {
  for (unsigned dirs = 0; dirs < 16; ++dirs) {
    const bool aIn = dirs & 8, chIn = dirs & 4, bIn = dirs & 2, clIn = dirs & 1;
    const uint8_t word = static_cast<uint8_t>(0x80 | (aIn << 4) | (chIn << 3) | (bIn << 1) | clIn);
    SCOPED_TRACE(testing::Message() << "control word " << std::hex << int(word));
    Ppi p;
    p.bus.Out(CW, word);
    // The probe drives only the lines the chip takes as inputs.
    p.probe->Set(0, 8, 0x3C, aIn);
    p.probe->Set(8, 8, 0x96, bIn);
    p.probe->Set(16, 4, 0x0A, clIn);
    p.probe->Set(20, 4, 0x05, chIn);
    p.bus.Out(A, 0xAA);
    p.bus.Out(B, 0x55);
    p.bus.Out(C, 0xC3);
    EXPECT_EQ(p.bus.In(A), aIn ? 0x3C : 0xAA);
    EXPECT_EQ(p.bus.In(B), bIn ? 0x96 : 0x55);
    EXPECT_EQ(p.bus.In(C), (chIn ? 0x50 : 0xC0) | (clIn ? 0x0A : 0x03));
    // What the outputs put on the lines.
    if (!aIn) {
      EXPECT_EQ(p.probe->Read(0, 8), 0xAAu);
    }
    if (!bIn) {
      EXPECT_EQ(p.probe->Read(8, 8), 0x55u);
    }
    if (!clIn) {
      EXPECT_EQ(p.probe->Read(16, 4), 0x3u);
    }
    if (!chIn) {
      EXPECT_EQ(p.probe->Read(20, 4), 0xCu);
    }
    // The same control word again clears every output latch.
    p.bus.Out(CW, word);
    if (!aIn) {
      EXPECT_EQ(p.bus.In(A), 0x00);
    }
    if (!bIn) {
      EXPECT_EQ(p.bus.In(B), 0x00);
    }
    EXPECT_EQ(p.bus.In(C) & ((chIn ? 0 : 0xF0) | (clIn ? 0 : 0x0F)), 0x00);
  }
}

TEST(Ppi, BitSetResetOfEveryLineOfPortC) {
  Ppi p;
  p.bus.Out(CW, 0x80);
  p.bus.Out(A, 0x11);
  p.bus.Out(B, 0x22);
  unsigned expect = 0;
  for (int word = 0; word < 16; ++word) {
    const int bit = word >> 1;
    p.bus.Out(CW, static_cast<uint8_t>(word));
    expect = (word & 1) ? expect | (1u << bit) : expect & ~(1u << bit);
    EXPECT_EQ(p.bus.In(C), expect) << "word " << word;
    EXPECT_EQ(p.probe->Read(16, 8), expect) << "word " << word;
  }
  // Set every line, one by one, then clear them again.
  for (int bit = 0; bit < 8; ++bit) p.bus.Out(CW, static_cast<uint8_t>(bit << 1 | 1));
  EXPECT_EQ(p.bus.In(C), 0xFF);
  for (int bit = 0; bit < 8; ++bit) p.bus.Out(CW, static_cast<uint8_t>(bit << 1));
  EXPECT_EQ(p.bus.In(C), 0x00);
  // Bit set/reset touches neither A nor B, and no control word is written.
  EXPECT_EQ(p.bus.In(A), 0x11);
  EXPECT_EQ(p.bus.In(B), 0x22);
  EXPECT_EQ(p.chip->control(), 0x80);
}

// One step of a handshake: an action, then the port C lines (as the probe
// sees them) and what IN of port C reads.
struct Step {
  const char* what;
  int action;  // 0 OUT port, 1 IN port, 2 a line low, 3 a line high, 4 bit set/reset
  int arg;
  uint8_t value;
  unsigned lines;   // the port C lines the chip drives, masked
  uint8_t status;   // IN of port C, masked
  int readValue;    // for IN: what it must give (-1: not checked)
};

void RunSteps(uint8_t control, unsigned mask, const std::vector<Step>& steps) {
  Ppi p;
  // STB and ACK lines idle high (the probe drives them).
  p.probe->Set(16, 8, 0xFF, false);
  p.probe->Line(16 + 2, true);
  p.probe->Line(16 + 4, true);
  p.probe->Line(16 + 6, true);
  p.bus.Out(CW, control);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    switch (s.action) {
      case 0: p.bus.Out(s.arg, s.value); break;
      case 1: {
        const uint8_t v = p.bus.In(s.arg);
        if (s.readValue >= 0) {
          EXPECT_EQ(v, s.readValue);
        }
        break;
      }
      case 2: p.probe->Line(16 + s.arg, false); break;
      case 3: p.probe->Line(16 + s.arg, true); break;
      default: p.bus.Out(CW, s.value); break;
    }
    // PC2, PC4 and PC6 are the probe's own (STB and ACK).
    EXPECT_EQ(p.probe->Read(16, 8) & mask & ~0x54u, s.lines & mask & ~0x54u);
    EXPECT_EQ(p.bus.In(C) & mask, s.status & mask);
  }
}

// Strobed input on port A: PC4 STB, PC5 IBF, PC3 INTR; INTE by PC4's bit.
TEST(Ppi, ModeOneStrobedInputOnPortA) {
  Ppi p;
  const uint8_t control = 0xB0;  // A mode 1 input, PC6-7 outputs, B mode 0 output
  // lines: INTR bit 3, IBF bit 5; status: INTR bit 3, INTE bit 4, IBF bit 5.
  RunSteps(control, 0x38,
           {
               {"after the control word", 1, C, 0, 0x00, 0x00, -1},
               {"INTE set (bit set of PC4)", 4, 0, 0x09, 0x00, 0x10, -1},
               {"STB low: the data latched, IBF high", 2, 4, 0, 0x20, 0x30, -1},
               {"STB high: INTR", 3, 4, 0, 0x28, 0x38, -1},
               {"IN A: IBF and INTR low", 1, A, 0, 0x00, 0x10, -1},
               {"INTE cleared", 4, 0, 0x08, 0x00, 0x00, -1},
               {"STB low", 2, 4, 0, 0x20, 0x20, -1},
               {"STB high: no INTR without INTE", 3, 4, 0, 0x20, 0x20, -1},
           });
  // The latch holds what the lines held at STB, not what they hold later.
  p.probe->Line(16 + 4, true);
  p.bus.Out(CW, control);
  p.probe->Set(0, 8, 0x5A);
  p.probe->Line(16 + 4, false);
  p.probe->Line(16 + 4, true);
  p.probe->Set(0, 8, 0x00);
  EXPECT_EQ(p.bus.In(A), 0x5A);
}

// Strobed output on port A: PC7 OBF (low: data waiting), PC6 ACK, PC3
// INTR; INTE by PC6's bit. With INTE set and nothing waiting, INTR is high
// at once: the port asks for its first byte.
TEST(Ppi, ModeOneStrobedOutputOnPortA) {
  RunSteps(0xA0, 0xC8,
           {
               {"after the control word: OBF high", 1, C, 0, 0x80, 0x80, -1},
               {"INTE set (bit set of PC6): INTR", 4, 0, 0x0D, 0x88, 0xC8, -1},
               {"OUT A: OBF low, INTR low", 0, A, 0x42, 0x00, 0x40, -1},
               {"ACK low: OBF high", 2, 6, 0, 0x80, 0xC0, -1},
               {"ACK high: INTR", 3, 6, 0, 0x88, 0xC8, -1},
               {"IN A reads the latch", 1, A, 0, 0x88, 0xC8, 0x42},
           });
}

// Port B in mode 1, input (PC2 STB, PC1 IBF, PC0 INTR) and output (PC2
// ACK, PC1 OBF, PC0 INTR); INTE by PC2's bit.
TEST(Ppi, ModeOneOnPortB) {
  RunSteps(0x86, 0x07,
           {
               {"input: INTE set", 4, 0, 0x05, 0x00, 0x04, -1},
               {"STB low: IBF", 2, 2, 0, 0x02, 0x06, -1},
               {"STB high: INTR", 3, 2, 0, 0x03, 0x07, -1},
               {"IN B", 1, B, 0, 0x00, 0x04, -1},
           });
  RunSteps(0x84, 0x07,
           {
               {"output: OBF high", 1, C, 0, 0x02, 0x02, -1},
               {"INTE set: INTR", 4, 0, 0x05, 0x03, 0x07, -1},
               {"OUT B: OBF low", 0, B, 0x99, 0x00, 0x04, -1},
               {"ACK low: OBF high", 2, 2, 0, 0x02, 0x06, -1},
               {"ACK high: INTR", 3, 2, 0, 0x03, 0x07, -1},
           });
}

// Mode 2 on port A: both handshakes, the port's lines driven only while
// ACK is low.
TEST(Ppi, ModeTwoDrivesPortAOnlyWhileAcknowledged) {
  Ppi p;
  p.probe->Line(16 + 4, true);
  p.probe->Line(16 + 6, true);
  p.bus.Out(CW, 0xC0);
  p.bus.Out(A, 0x77);
  EXPECT_EQ(p.probe->Read(0, 8), 0xFFu);  // nothing on the lines yet
  EXPECT_EQ(p.probe->Read(16 + 7, 1), 0u);  // OBF low
  p.probe->Line(16 + 6, false);
  EXPECT_EQ(p.probe->Read(0, 8), 0x77u);
  EXPECT_EQ(p.probe->Read(16 + 7, 1), 1u);
  p.probe->Line(16 + 6, true);
  EXPECT_EQ(p.probe->Read(0, 8), 0xFFu);
  // And the input side.
  p.probe->Set(0, 8, 0x3E);
  p.probe->Line(16 + 4, false);
  EXPECT_EQ(p.probe->Read(16 + 5, 1), 1u);  // IBF
  p.probe->Line(16 + 4, true);
  p.probe->Set(0, 8, 0, false);
  EXPECT_EQ(p.bus.In(A), 0x3E);
  EXPECT_EQ(p.probe->Read(16 + 5, 1), 0u);
}

TEST(Ppi, WritesToPortCLeaveTheHandshakeLinesAlone) {
  Ppi p;
  p.probe->Line(16 + 4, true);
  p.bus.Out(CW, 0xB0);         // A mode 1 input; PC0-2 and PC6-7 outputs
  p.bus.Out(C, 0xFF);
  EXPECT_EQ(p.probe->Read(16, 8) & 0x28, 0x00u);  // INTR and IBF stay low
  EXPECT_EQ(p.probe->Read(16, 8) & 0xC7, 0xC7u);
  p.bus.Out(CW, 0x0B);  // bit set of PC5, IBF: the chip's own, refused
  EXPECT_EQ(p.probe->Read(16 + 5, 1), 0u);
}

}  // namespace

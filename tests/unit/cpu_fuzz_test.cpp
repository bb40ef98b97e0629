// Random programs through the whole kit: memory full of random bytes, runs
// started at random addresses as runs end, single-step sessions, random
// presses of every button and random typing into the converter's fields.
// After every frame the kit must still be in a sane state, its stacks
// within their bound. A million frames in all, in four parts that run side
// by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit_fixture.h"

namespace {

constexpr const char* kHex = "0123456789ABCDEF";

class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed) : rng_(seed) {}

  // One kit for `frames` frames, its memory filled with fresh random bytes
  // every `refill` frames. The stacks are bounded, so a long-lived kit
  // fills them and meets error 07 as well.
  void Run(uint64_t frames, uint64_t refill) {
    Kit kit;
    for (const auto* e : kit.engine().ui().elements())
      if (e->kind() == engine::Element::Kind::Button) buttons_.push_back(e->id());
    for (uint64_t f = 0; f < frames && !HasFailure(); ++f) {
      if (f % refill == 0) {
        FillMemory(kit);
        NearlyFullStacks(kit);
      }
      Frame(kit);
    }
  }

 private:
  static bool HasFailure() { return ::testing::Test::HasFailure(); }

  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string Byte() {
    const uint32_t v = Below(256);
    return std::string{kHex[v >> 4], kHex[v & 15]};
  }

  void FillMemory(Kit& kit) {
    for (int32_t a = 0; a <= 0xFFFF; ++a) kit.dat().save(Hexconverter::Tohexadecimal4D(a), Byte());
    // A few texts that name no instruction although they look close.
    for (const char* odd : {"3e", "5", "", " 7"}) kit.dat().save(Hexconverter::Tohexadecimal4D(0x2000 + Below(0x100)), odd);
  }

  // Random programs seldom push 32,768 more than they pop: every other
  // fresh memory comes with both stacks a few entries short of full.
  void NearlyFullStacks(Kit& kit) {
    if (Below(2) != 0) return;
    Exicuter& cpu = kit.cpu();
    cpu.MPstack.resize(Exicuter::kStackLimit - Below(16), "2000");
    cpu.tem_pnt.resize(Exicuter::kStackLimit - Below(16), 0x2000);
  }

  void TypeAddress(Kit& kit) {
    for (int i = 0; i < 4; ++i) kit.Press(std::string("key") + kHex[Below(16)]);
  }

  void TypeIntoConverter(Kit& kit) {
    static const char* const kFields[] = {"bincode", "decicode", "hexcode"};
    static const std::string kChars = "0123456789ABCDEFabcdef+- .\xC2\xB5";
    std::string text;
    for (uint32_t n = Below(12); n > 0; --n) text += kChars[Below(static_cast<uint32_t>(kChars.size()))];
    kit.engine().Type(kFields[Below(3)], text);
  }

  void SingleStepSession(Kit& kit) {
    if (Below(2) == 0) TypeAddress(kit);
    kit.Press("SingleStepGo");
    for (uint32_t n = Below(40); n > 0; --n) kit.Press("snglnext");
    if (Below(4) != 0) kit.Press("stopSinglestep");
  }

  void Frame(Kit& kit) {
    Exicuter& cpu = kit.cpu();
    if (!cpu.RunExecute && Below(4) != 0) {
      kit.Press("GO");
      TypeAddress(kit);
      kit.Press("Fill");
    }
    const uint32_t roll = Below(1024);
    if (roll < 12) {
      const std::string& button = buttons_[Below(static_cast<uint32_t>(buttons_.size()))];
      // After a memory reset every cell reads 00 (NOP) and the memory is
      // filled again, which costs more than the frames around it: a reset
      // only now and then.
      if (button != "resetmenm") {
        kit.Press(button);
      } else if (Below(8) == 0) {
        kit.Press(button);
        FillMemory(kit);
      }
    } else if (roll < 14) {
      TypeIntoConverter(kit);
    } else if (roll < 20) {
      SingleStepSession(kit);
    }
    kit.Frames();
    Check(kit, ++frames_);
  }

  void Check(Kit& kit, uint64_t frame) {
    const Exicuter& cpu = kit.cpu();
    const Display& display = kit.display();
    ASSERT_GE(cpu.pointer, 0);
    ASSERT_LE(cpu.pointer, 0x10002);
    ASSERT_LE(cpu.executionCount, Exicuter::kTraceLimit);
    for (int32_t f : {cpu.Sign, cpu.Zero, cpu.AxCy, cpu.Par, cpu.Car, cpu.b2, cpu.b4, cpu.b6}) ASSERT_TRUE(f == 0 || f == 1);
    const ShortText* regs[] = {&cpu.A, &cpu.B, &cpu.C, &cpu.D, &cpu.E, &cpu.H, &cpu.L};
    const char* labels[] = {"Ae", "Be", "Ce", "De", "Ee", "He", "Le"};
    const bool shown = !kit.Text("Ae").empty();
    for (int i = 0; i < 7; ++i) {
      ASSERT_LE(regs[i]->size(), 2u) << labels[i];
      // Once the panel has been refreshed it always shows the registers.
      if (shown) {
        ASSERT_EQ(kit.Text(labels[i]), *regs[i]) << labels[i];
      }
    }
    if (shown) {
      std::string flags;
      for (int32_t f : {cpu.Sign, cpu.Zero, cpu.AxCy, cpu.Par, cpu.Car}) {
        flags += flags.empty() ? ": " : "\n: ";
        flags += static_cast<char>('0' + f);
      }
      ASSERT_EQ(kit.Text("Flge"), flags);
    }
    if (frame % 16 == 0) {
      ASSERT_LE(std::count(kit.console().begin(), kit.console().end(), '\n'),
                static_cast<std::ptrdiff_t>(Exicuter::kConsoleLines));
    }
    ASSERT_EQ(display.MemDisp.size(), 4u) << display.MemDisp;
    ASSERT_EQ(display.DatDisp.size(), 2u) << display.DatDisp;
    ASSERT_EQ(display.wholecode.size(), 8u);
    ASSERT_GE(display.pos, 0);
    ASSERT_LT(display.pos, 8);
    ASSERT_LE(cpu.MPstack.size(), Exicuter::kStackLimit);
    ASSERT_LE(cpu.tem_pnt.size(), Exicuter::kStackLimit);
    // Entries below the top are never touched again: look at the newest.
    const std::size_t top = 64;
    for (std::size_t i = cpu.MPstack.size() > top ? cpu.MPstack.size() - top : 0; i < cpu.MPstack.size(); ++i)
      ASSERT_EQ(cpu.MPstack[i].size(), 4u) << cpu.MPstack[i];
    for (std::size_t i = cpu.tem_pnt.size() > top ? cpu.tem_pnt.size() - top : 0; i < cpu.tem_pnt.size(); ++i)
      ASSERT_TRUE(cpu.tem_pnt[i] >= 0 && cpu.tem_pnt[i] <= 0x10002) << cpu.tem_pnt[i];
  }

  std::mt19937 rng_;
  uint64_t frames_ = 0;
  std::vector<std::string> buttons_;
};

// Four parts of 250,000 frames, a fresh memory every 50,000.
TEST(CpuFuzz, RandomProgramsPart1) { Fuzzer(0x8085).Run(250000, 50000); }
TEST(CpuFuzz, RandomProgramsPart2) { Fuzzer(0x2000).Run(250000, 50000); }
TEST(CpuFuzz, RandomProgramsPart3) { Fuzzer(0xC3C9).Run(250000, 50000); }
TEST(CpuFuzz, RandomProgramsPart4) { Fuzzer(0x76ED).Run(250000, 50000); }

}  // namespace

// The flags' working against the exact 8085: for every instruction it
// explains and a grid of operands and incoming flags, the flags that the
// working says an 8085 sets are the ones the exact model sets. The kit's
// side of the working is the kit's own flags. And the bus of an
// instruction carries what the exact model reads and writes.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "i8085/bus_cycles.h"
#include "i8085/i8085.h"
#include "kit_fixture.h"
#include "scope/flag_work.h"

namespace {

struct Board {
  std::array<uint8_t, 65536> mem{};
  int Fetch(uint16_t a) const { return mem[a]; }
  uint8_t Read(uint16_t a) const { return mem[a]; }
  void Write(uint16_t a, uint8_t v) { mem[a] = v; }
  uint8_t In(uint8_t) const { return 0; }
  void Out(uint8_t, uint8_t) {}
  void Halt() {}
  void Undefined(uint16_t) {}
  bool Sid() const { return false; }
  void Sod(bool) {}
};

constexpr uint8_t kFlags = 0x80 | 0x40 | 0x10 | 0x04 | 0x01;

TEST(FlagWork, The8085SideAgreesWithTheExactModel) {
  // ADD ADC SUB SBB ANA XRA ORA CMP on B and on M, their immediates, INR
  // and DCR B, DAA, the rotations, STC, CMC, DAD B.
  const uint8_t ops[] = {0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0x86, 0x9E, 0xC6, 0xCE, 0xD6,
                         0xDE, 0xE6, 0xEE, 0xF6, 0xFE, 0x04, 0x05, 0x27, 0x07, 0x0F, 0x17, 0x1F, 0x37, 0x3F, 0x09};
  const uint8_t values[] = {0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0x8F, 0x91, 0x99, 0x9A, 0xF0, 0xFF};
  auto board = std::make_unique<Board>();
  i8085::Core<Board> cpu(*board);
  int checked = 0;
  for (uint8_t op : ops) {
    for (uint8_t a : values) {
      for (uint8_t v : values) {
        for (uint8_t f : {0x00, 0x01, 0x10, 0x11, 0xD5}) {
          cpu.Reset();
          cpu.regs.r[i8085::kA] = a;
          cpu.regs.r[i8085::kB] = v;
          cpu.regs.r[i8085::kC] = static_cast<uint8_t>(a ^ v);
          cpu.regs.set_hl(0x3000);
          cpu.regs.r[i8085::kF] = f;
          cpu.regs.pc = 0x2000;
          board->mem[0x2000] = op;
          board->mem[0x2001] = v;
          board->mem[0x3000] = v;
          scope::FlagSnapshot s;
          s.at = 0x2000;
          s.opcode = op;
          s.a = a;
          s.operand = (op & 0xCF) == 0x09 ? cpu.regs.bc() : v;
          s.hl = 0x3000;
          s.f = f;
          s.kit = false;
          cpu.Step();
          const std::optional<scope::FlagWork> w = scope::WorkOut(s, cpu.regs.f(), cpu.regs.a());
          ASSERT_TRUE(w.has_value()) << std::hex << int(op);
          EXPECT_EQ(w->f8085 & kFlags, cpu.regs.f() & kFlags)
              << std::hex << "op " << int(op) << " a " << int(a) << " v " << int(v) << " f " << int(f) << "\n"
              << w->json;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
}

TEST(FlagWork, NamesItsWorkingAndLeavesOthersAlone) {
  scope::FlagSnapshot s;
  s.at = 0x2004;
  s.opcode = 0x04;  // INR B of FFh in the kit's model
  s.a = 0x00;
  s.operand = 0xFF;
  s.kit = true;
  const auto w = scope::WorkOut(s, 0x51, 0x00);
  ASSERT_TRUE(w.has_value());
  // The kit's CY comes from the increment; an 8085 leaves it alone.
  EXPECT_NE(w->json.find("\"flag\":\"CY\",\"value\":1,\"kept\":false,\"rule\":\"the increment reaches 100h\""),
            std::string::npos)
      << w->json;
  EXPECT_NE(w->json.find("\"i8085\":0,\"rule8085\":\"left alone\""), std::string::npos) << w->json;
  // No working for an instruction that changes no flag.
  s.opcode = 0x41;  // MOV B,C
  EXPECT_FALSE(scope::WorkOut(s, 0, 0).has_value());
  // DAA in two steps.
  s.opcode = 0x27;
  s.a = 0x9B;
  s.kit = false;
  const auto d = scope::WorkOut(s, 0x11, 0x01);
  ASSERT_TRUE(d.has_value());
  EXPECT_NE(d->json.find("low digit Bh is above 9: add 06h"), std::string::npos) << d->json;
  EXPECT_NE(d->json.find("A is above 99h: add 60h, CY := 1"), std::string::npos) << d->json;
}

// The kit's rules as the working states them are the kit's own: stepped
// in the kit, each instruction's flags are those the working's kit column
// gives.
TEST(FlagWork, TheKitSideIsTheKitsOwnFlags) {
  const uint8_t ops[] = {0x80, 0x88, 0x90, 0x98, 0xA0, 0xA8, 0xB0, 0xB8, 0xC6, 0xD6, 0x04, 0x05, 0x27, 0x07, 0x1F, 0x09};
  const char* values[] = {"00", "0F", "7F", "80", "8F", "FF"};
  Kit kit;
  kit.Poke(0x2000, {"00"});
  kit.Press("Reset");
  kit.Keys("2000");
  kit.Press("SingleStepGo");
  for (uint8_t op : ops) {
    for (const char* a : values) {
      for (const char* v : values) {
        for (const char* f : {"00000", "00101", "10111"}) {
          Exicuter& x = kit.cpu();
          char code[3];
          std::snprintf(code, sizeof code, "%02X", op);
          kit.Poke(0x2000, {code, v});
          x.pointer = 0x2000;
          x.A = a;
          x.B = v;
          x.C = a;
          x.H = "30";
          x.L = "00";
          kit.SetFlags(f);
          kit.Press("snglnext");
          const auto& w = kit.app->main()->scope->flags();
          ASSERT_TRUE(w.has_value());
          ASSERT_EQ(w->before.opcode, op);
          const std::string got = kit.Flags();
          std::string want;
          for (uint8_t bit : {0x80, 0x40, 0x10, 0x04, 0x01}) want += (w->fKit & bit) ? '1' : '0';
          EXPECT_EQ(want, got) << std::hex << "op " << int(op) << " a " << a << " v " << v << " flags " << f << "\n"
                               << w->json;
        }
      }
    }
  }
}

}  // namespace

namespace {

// A new single stepping (or run) shows no working of the one before it.
TEST(FlagWork, ANewSessionForgetsTheLastOne) {
  Kit kit;
  kit.Poke(0x2000, {"3C", "00"});  // INR A, NOP
  kit.Press("Reset");
  kit.Keys("2000");
  kit.Press("SingleStepGo");
  kit.Press("snglnext");
  ASSERT_TRUE(kit.app->main()->scope->flags().has_value());
  kit.Press("stopSinglestep");
  kit.Press("Reset");
  kit.Keys("2001");
  kit.Press("SingleStepGo");
  kit.Press("snglnext");
  EXPECT_FALSE(kit.app->main()->scope->flags().has_value());
}

// The exact model's own accesses, in order, as the bus would carry them.
struct RecordingBoard {
  struct Access {
    CycleKind kind;
    int address;
    int data;
  };
  std::array<uint8_t, 65536> mem{};
  std::vector<Access> log;
  int Fetch(uint16_t a) const { return mem[a]; }
  uint8_t Read(uint16_t a) {
    log.push_back({CycleKind::kMR, a, mem[a]});
    return mem[a];
  }
  void Write(uint16_t a, uint8_t v) {
    log.push_back({CycleKind::kMW, a, v});
    mem[a] = v;
  }
  uint8_t In(uint8_t port) {
    log.push_back({CycleKind::kIOR, port << 8 | port, 0x5C});
    return 0x5C;
  }
  void Out(uint8_t port, uint8_t v) { log.push_back({CycleKind::kIOW, port << 8 | port, v}); }
  void Halt() {}
  void Undefined(uint16_t) {}
  bool Sid() const { return false; }
  void Sod(bool) {}
};

// For every opcode, with every condition failing and then holding, the
// bus that the probe puts together carries what the exact model read and
// wrote, cycle for cycle. Where the two differ by design: a condition that
// fails reads no operand in the model, and the bus shows the 8085's read
// of PC+1; XTHL's two writes go out high byte first.
TEST(BusProbe, CarriesWhatTheExactModelReadsAndWrites) {
  auto board = std::make_unique<RecordingBoard>();
  i8085::Core<RecordingBoard> cpu(*board);
  for (int op = 0; op < 256; ++op) {
    for (uint8_t f : {0x00, 0xD7}) {
      for (uint32_t a = 0; a < 0x10000; ++a) board->mem[a] = static_cast<uint8_t>(a * 7 + 3);
      board->mem[0x2000] = static_cast<uint8_t>(op);
      board->mem[0x2001] = 0x44;
      board->mem[0x2002] = 0x33;
      cpu.Reset();
      const uint8_t regs[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, f, 0x5A};
      for (int i = 0; i < 8; ++i) cpu.regs.r[i] = regs[i];
      cpu.regs.sp = 0xF000;
      cpu.regs.pc = 0x2000;
      auto peek = [&b = *board](uint16_t a) { return b.mem[a]; };
      i8085::BusProbe probe;
      probe.Before(cpu.regs, peek);
      board->log.clear();
      cpu.Step();
      const i8085::BusRecord rec = probe.After(cpu.regs, peek);
      std::vector<RecordingBoard::Access> bus;
      int tstates = 0;
      for (uint8_t i = 0; i < rec.count; ++i) {
        const i8085::BusCycle& c = rec.cycles[i];
        tstates += c.tstates;
        if (i == 0) {
          EXPECT_EQ(c.kind, CycleKind::kOF) << std::hex << op;
          EXPECT_EQ(c.address, 0x2000);
          EXPECT_EQ(c.data, op);
        } else if (c.kind != CycleKind::kBI) {
          bus.push_back({c.kind, c.address, c.data});
        }
      }
      const OpcodeInfo& info = OpcodeTable(CpuModel::kIntel8085)[op];
      EXPECT_EQ(tstates, rec.taken ? info.tstates_taken : info.tstates) << std::hex << op;
      std::vector<RecordingBoard::Access> model = board->log;
      const bool conditional = info.tstates != info.tstates_taken;
      if (conditional && !rec.taken && (info.form == OperandForm::kA16)) {
        ASSERT_TRUE(model.empty()) << std::hex << op;
        model.push_back({CycleKind::kMR, 0x2001, 0x44});
      }
      if (op == 0xE3) std::swap(model[2], model[3]);
      ASSERT_EQ(bus.size(), model.size()) << std::hex << "op " << op << " f " << int(f) << "\n" << rec.Text();
      for (std::size_t i = 0; i < bus.size(); ++i) {
        EXPECT_EQ(bus[i].kind, model[i].kind) << std::hex << "op " << op << " cycle " << i << "\n" << rec.Text();
        EXPECT_EQ(bus[i].address, model[i].address) << std::hex << "op " << op << " cycle " << i << "\n" << rec.Text();
        EXPECT_EQ(bus[i].data, model[i].data) << std::hex << "op " << op << " cycle " << i << "\n" << rec.Text();
      }
    }
  }
}

}  // namespace

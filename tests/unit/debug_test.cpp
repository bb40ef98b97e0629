// The debugger: breakpoints stop runs, a step back restores everything an
// instruction changed (the store included), and stepping forward again
// gives the same state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "i8085/i8085.h"
#include "kit_fixture.h"

namespace {

// Everything a user or a script can see of the kit: the `state` line, the
// console and every entry of the store.
struct Snapshot {
  std::string state;
  std::string console;
  std::map<std::string, std::string> store;
  bool operator==(const Snapshot& o) const { return state == o.state && console == o.console && store == o.store; }
};

// What differs: the state texts from their first difference, the
// console's lengths, the store entries that differ.
::testing::AssertionResult Same(const Snapshot& got, const Snapshot& want) {
  if (got == want) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  if (got.state != want.state) {
    std::size_t i = 0;
    while (i < got.state.size() && i < want.state.size() && got.state[i] == want.state[i]) ++i;
    const std::size_t from = i > 40 ? i - 40 : 0;
    r << "state differs at " << i << ":\n  got  ..." << got.state.substr(from, 160) << "\n  want ..."
      << want.state.substr(from, 160) << "\n";
  }
  if (got.console != want.console)
    r << "console differs: " << got.console.size() << " chars, want " << want.console.size() << "\n";
  for (const auto& [k, v] : want.store) {
    auto it = got.store.find(k);
    if (it == got.store.end()) r << "store lacks " << k << "=" << v << "\n";
    else if (it->second != v) r << "store " << k << "=" << it->second << ", want " << v << "\n";
  }
  for (const auto& [k, v] : got.store)
    if (!want.store.count(k)) r << "store has " << k << "=" << v << " too\n";
  return r;
}

struct DebugKit : Kit {
  debug::Debugger& dbg() { return *app->main()->debugger; }

  Snapshot Take() {
    Snapshot s;
    s.state = app->StateJson();
    s.console = console();
    store.ForEach([&s](const std::string& k, const engine::PrefEntry& e) {
      s.store[k] = e.isInt ? "i" + std::to_string(e.intValue) : "s" + e.text;
    });
    return s;
  }
  // The machine without the way the kit presents a stop: registers,
  // flags, counter, stacks, ports, the output buffer, the counters, the
  // console and the store.
  Snapshot Machine() {
    Snapshot s = Take();
    const Exicuter& c = cpu();
    std::string m = c.A + c.B + c.C + c.D + c.E + c.H + c.L + "|" + Flags() + std::to_string(c.b2) +
                    std::to_string(c.b4) + std::to_string(c.b6) + "|" + std::to_string(c.pointer) + "|";
    for (const auto& e : c.MPstack) m += e + ",";
    m += "|";
    for (int32_t r : c.tem_pnt) m += std::to_string(r) + ",";
    m += "|";
    for (int p = 0; p < 256; ++p)
      if (c.port_address[p]) m += std::to_string(p) + "=" + *c.port_address[p] + ",";
    m += "|" + display().wholecode + std::to_string(display().pos) + (display().isleftenty ? "L" : "R") + "|" +
         c.maskstatus + "|" + std::to_string(c.dFlag) + "|" + std::to_string(c.executionCount) + "|" +
         (c.wat ? "wat" : "") + std::to_string(c.intdelay) + "|" + (c.compileSucess ? "halted" : "");
    s.state = m;
    return s;
  }

  // SS GO at address.
  void StepFrom(const std::string& address) {
    Press("Relocate");
    Keys(address);
    Press("SingleStepGo");
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Press("snglnext");
  }
  // Frames until the run has stopped (a breakpoint, a halt).
  void UntilStopped() { Finish(); }
};

// One instruction of interest at `at` (after a few that set it up, from
// 2000h), with the address the next one stands at.
struct OneInstruction {
  const char* name;
  std::vector<std::pair<int32_t, std::vector<const char*>>> memory;
  int setupSteps;  // single steps from 2000h to reach `at`
  int32_t at;
  int32_t next;
};

const OneInstruction kInstructions[] = {
    {"store to a new cell", {{0x2000, {"3E", "42", "32", "00", "30", "76"}}}, 1, 0x2002, 0x2005},
    {"store over a cell", {{0x2000, {"3E", "42", "32", "00", "30", "76"}}, {0x3000, {"17"}}}, 1, 0x2002, 0x2005},
    {"MVI M", {{0x2000, {"21", "10", "30", "36", "99", "76"}}}, 1, 0x2003, 0x2005},
    {"PUSH B", {{0x2000, {"01", "34", "12", "C5", "76"}}}, 1, 0x2003, 0x2004},
    {"POP D", {{0x2000, {"01", "34", "12", "C5", "D1", "76"}}}, 2, 0x2004, 0x2005},
    {"XTHL", {{0x2000, {"01", "34", "12", "C5", "E3", "76"}}}, 2, 0x2004, 0x2005},
    {"INX SP", {{0x2000, {"33", "76"}}}, 0, 0x2000, 0x2001},
    {"CALL", {{0x2000, {"CD", "10", "20", "76"}}, {0x2010, {"3C", "C9"}}}, 0, 0x2000, 0x2010},
    {"RET", {{0x2000, {"CD", "10", "20", "76"}}, {0x2010, {"3C", "C9"}}}, 2, 0x2011, 0x2003},
    {"OUT 18h", {{0x2000, {"3E", "6F", "D3", "18", "76"}}}, 1, 0x2002, 0x2004},
    {"OUT 19h", {{0x2000, {"3E", "6F", "D3", "18", "D3", "19", "76"}}}, 2, 0x2004, 0x2006},
    {"port preset", {{0x2000, {"08", "05", "AA", "76"}}}, 0, 0x2000, 0x2003},
    {"EDh pause", {{0x2000, {"ED", "03", "3C", "76"}}}, 0, 0x2000, 0x2002},
    {"SIM", {{0x2000, {"3E", "0A", "30", "76"}}}, 1, 0x2002, 0x2003},
    {"FDh marker", {{0x2000, {"FD", "76"}}}, 0, 0x2000, 0x2001},
    {"DAA", {{0x2000, {"3E", "9B", "27", "76"}}}, 1, 0x2002, 0x2003},
    {"LHLD of unwritten cells", {{0x2000, {"2A", "00", "40", "76"}}}, 0, 0x2000, 0x2003},
    {"RET on an empty stack", {{0x2000, {"C9", "76"}}}, 0, 0x2000, 0x2000},
};

void Load(DebugKit& kit, const OneInstruction& c) {
  for (const auto& [address, bytes] : c.memory) {
    int32_t a = address;
    for (const char* b : bytes) kit.dat().save(Hexconverter::Tohexadecimal4D(a++), b);
  }
}

TEST(DebugBack, OneStepBackRestoresEachInstructionExactly) {
  for (const OneInstruction& c : kInstructions) {
    SCOPED_TRACE(c.name);
    DebugKit kit;
    Load(kit, c);
    kit.StepFrom("2000");
    kit.Step(c.setupSteps);
    ASSERT_EQ(kit.cpu().pointer, c.at);
    const Snapshot before = kit.Take();
    kit.Step();
    const Snapshot after = kit.Take();
    ASSERT_FALSE(before == after);
    EXPECT_EQ(kit.dbg().Back(1), 1);
    EXPECT_TRUE(Same(kit.Take(), before));
    kit.Step();
    EXPECT_TRUE(Same(kit.Take(), after));
  }
}

// The exact 8085's stack is memory at SP: a step back gives the cells back.
TEST(DebugBack, TheExactModelsStackInMemoryComesBack) {
  const OneInstruction cases[] = {
      {"PUSH B", {{0x2000, {"31", "00", "30", "01", "34", "12", "C5", "76"}}}, 2, 0x2006, 0x2007},
      {"CALL", {{0x2000, {"31", "00", "30", "CD", "10", "20", "76"}}, {0x2010, {"C9"}}}, 1, 0x2003, 0x2010},
      {"RST 1", {{0x2000, {"31", "00", "30", "CF", "76"}}}, 1, 0x2003, 0x0008},
      {"OUT 18h", {{0x2000, {"3E", "6F", "D3", "18", "76"}}}, 1, 0x2002, 0x2004},
  };
  for (const OneInstruction& c : cases) {
    SCOPED_TRACE(c.name);
    DebugKit kit;
    kit.cpu().SetModel(CpuModel::kIntel8085, false);
    Load(kit, c);
    kit.StepFrom("2000");
    kit.Step(c.setupSteps);
    ASSERT_EQ(kit.cpu().pointer, c.at);
    const Snapshot before = kit.Take();
    kit.Step();
    ASSERT_EQ(kit.cpu().pointer, c.next);
    const Snapshot after = kit.Take();
    ASSERT_FALSE(before == after);
    EXPECT_EQ(kit.dbg().Back(1), 1);
    EXPECT_TRUE(Same(kit.Take(), before));
    kit.Step();
    EXPECT_TRUE(Same(kit.Take(), after));
  }
}

// The exact model's tight loop (a run faster than the kit's pace) keeps
// most of each step's state from the step before; its T-state count moves
// with every step and must come back with it.
TEST(DebugBack, TheExactModelsQuickStepsGiveBackTheirTStates) {
  DebugKit kit;
  kit.cpu().SetModel(CpuModel::kIntel8085, false);
  ASSERT_TRUE(kit.cpu().SetSpeed("100", false));
  // MVI C,00 ; loop: DCR C ; JNZ loop ; HLT
  int32_t a = 0x2000;
  for (const char* b : {"0E", "00", "0D", "C2", "02", "20", "76"}) kit.dat().save(Hexconverter::Tohexadecimal4D(a++), b);
  kit.Run("2000");
  for (int f = 0; f < 3; ++f) kit.Frames();
  ASSERT_TRUE(kit.cpu().RunExecute);
  ASSERT_EQ(kit.dbg().history(), 300u);
  // T-states after k steps: MVI (7), then DCR (4) and a taken JNZ (10).
  const auto after = [](int k) { return k == 0 ? 0 : 7 + (k - 1) / 2 * 14 + ((k - 1) % 2) * 4; };
  ASSERT_EQ(kit.cpu().cycles, after(300));
  int at = 300;
  // Into the middle of the frames' quick steps, and onto a frame's first.
  for (int n : {37, 50, 1, 12, 50}) {
    ASSERT_EQ(kit.dbg().Back(n), n);
    at -= n;
    EXPECT_EQ(kit.cpu().cycles, after(at)) << "back to step " << at;
  }
}

TEST(DebugOver, TheExactModelsCallAndRestartRunToTheirReturn) {
  DebugKit kit;
  kit.cpu().SetModel(CpuModel::kIntel8085, false);
  // 2000 LXI SP,3000; 2003 CALL 2010; 2006 RST 5 (0028h); 2007 HLT;
  // 2010 INR B; 2011 RET; 0028 INR C; 0029 RET
  kit.Poke(0x2000, {"31", "00", "30", "CD", "10", "20", "EF", "76"});
  kit.Poke(0x2010, {"04", "C9"});
  kit.Poke(0x0028, {"0C", "C9"});
  kit.StepFrom("2000");
  kit.Step();
  kit.dbg().Over();
  kit.UntilStopped();
  EXPECT_EQ(kit.cpu().pointer, 0x2006);
  EXPECT_EQ(kit.cpu().B, "01");
  kit.dbg().Over();
  kit.UntilStopped();
  EXPECT_EQ(kit.cpu().pointer, 0x2007);
  EXPECT_EQ(kit.cpu().C, "01");
  EXPECT_TRUE(kit.dbg().SetRegister("A", "7f"));
  EXPECT_EQ(kit.cpu().exactRegisters()->a(), 0x7F);
  EXPECT_EQ(kit.cpu().A, "7F");
}

// The same instruction in a run: stopped before it by a breakpoint, run on
// to the next one, stepped back.
TEST(DebugBack, BackInARunRestoresTheStopBeforeTheInstruction) {
  for (const OneInstruction& c : kInstructions) {
    if (c.at == c.next) continue;  // the run ends at the error
    SCOPED_TRACE(c.name);
    DebugKit kit;
    Load(kit, c);
    kit.dbg().breakpoints().Set(static_cast<uint16_t>(c.at));
    kit.dbg().breakpoints().Set(static_cast<uint16_t>(c.next));
    kit.Run("2000");
    kit.UntilStopped();
    ASSERT_EQ(kit.cpu().pointer, c.at);
    kit.Frames();
    const Snapshot before = kit.Take();
    kit.Press("Fill");
    kit.UntilStopped();
    ASSERT_EQ(kit.cpu().pointer, c.next);
    kit.Frames();
    const Snapshot after = kit.Take();
    ASSERT_NE(before.state, after.state);
    EXPECT_EQ(kit.dbg().Back(1), 1);
    kit.Frames();
    EXPECT_TRUE(Same(kit.Take(), before));
    kit.Press("Fill");
    kit.UntilStopped();
    kit.Frames();
    EXPECT_TRUE(Same(kit.Take(), after));
  }
}

TEST(DebugBack, TheStoreOnDiskHoldsWhatItHeldBefore) {
  DebugKit kit;
  kit.Poke(0x2000, {"3E", "42", "32", "00", "30", "2A", "00", "50", "76"});
  const std::size_t entries = kit.store.Size();
  kit.Run("2000");
  kit.Finish();
  EXPECT_TRUE(kit.store.HasKey("3000.dat"));
  EXPECT_TRUE(kit.store.HasKey("5001.dat"));
  EXPECT_EQ(kit.dbg().Back(100), 4);
  EXPECT_FALSE(kit.store.HasKey("3000.dat"));
  EXPECT_FALSE(kit.store.HasKey("5000.dat"));
  EXPECT_FALSE(kit.store.HasKey("5001.dat"));
  EXPECT_EQ(kit.store.Size(), entries);
}

TEST(DebugBack, AtTheStartOfTheHistoryBackIsRefused) {
  DebugKit kit;
  kit.Poke(0x2000, {"3C", "3C", "76"});
  EXPECT_EQ(kit.dbg().Back(1), 0);
  EXPECT_NE(kit.dbg().message().find("start of the history"), std::string::npos);
  kit.StepFrom("2000");
  const Snapshot start = kit.Take();
  EXPECT_EQ(kit.dbg().Back(1), 0);
  EXPECT_EQ(kit.Take().state, start.state);
  kit.Step(2);
  EXPECT_EQ(kit.dbg().Back(5), 2);
  EXPECT_NE(kit.dbg().message().find("2 of 5"), std::string::npos);
  EXPECT_TRUE(Same(kit.Take(), start));
  EXPECT_EQ(kit.Text("debugmsg"), kit.dbg().message());
}

TEST(DebugBreakpoints, ALoopStopsOnEveryPass) {
  DebugKit kit;
  // 2000 MVI B,03; 2002 DCR B; 2003 JNZ 2002; 2006 HLT
  kit.Poke(0x2000, {"06", "03", "05", "C2", "02", "20", "76"});
  kit.dbg().breakpoints().Set(0x2002);
  kit.Run("2000");
  for (const char* b : {"03", "2", "1"}) {
    kit.UntilStopped();
    EXPECT_EQ(kit.cpu().pointer, 0x2002);
    EXPECT_EQ(kit.cpu().B, b);
    EXPECT_EQ(kit.display().MemDisp, "JOCK");
    EXPECT_EQ(kit.Text("snglstpexctlog"), "2002                   05");
    EXPECT_TRUE(kit.ui().Object("singlerunpannel").active());
    EXPECT_FALSE(kit.ui().Object("prgmrunblock").active());
    kit.Press("Fill");
  }
  kit.UntilStopped();
  EXPECT_TRUE(kit.cpu().compileSucess);
  EXPECT_EQ(kit.display().MemDisp, "E   ");
}

// Past the run's traced steps, with and without the history: a breakpoint
// still stops the run, and a run that nothing records leaves no steps.
TEST(DebugBreakpoints, ALongRunStopsWithOrWithoutTheHistory) {
  for (const bool recording : {true, false}) {
    SCOPED_TRACE(recording ? "recording" : "not recording");
    DebugKit kit;
    kit.dbg().SetRecording(recording);
    // 2000 MVI B,FF; 2002 DCR B; 2003 JNZ 2002; 2006 HLT
    kit.Poke(0x2000, {"06", "FF", "05", "C2", "02", "20", "76"});
    kit.dbg().breakpoints().Set(0x2006);
    kit.Run("2000");
    kit.UntilStopped();
    EXPECT_EQ(kit.cpu().pointer, 0x2006);
    EXPECT_FALSE(kit.cpu().compileSucess);
    EXPECT_EQ(kit.display().MemDisp, "JOCK");
    EXPECT_EQ(kit.dbg().history(), recording ? 1u + 2 * 255 : 0u);
    kit.dbg().breakpoints().Clear(0x2006);
    kit.Press("Fill");
    kit.UntilStopped();
    EXPECT_TRUE(kit.cpu().compileSucess);
  }
}

TEST(DebugBreakpoints, StepFromABreakpointAndTheyPersist) {
  DebugKit kit;
  kit.Poke(0x2000, {"3C", "3C", "3C", "76"});
  kit.dbg().breakpoints().Set(0x2001);
  kit.dbg().breakpoints().Set(0x2F00);
  kit.dbg().breakpoints().Clear(0x2F00);
  EXPECT_EQ(kit.store.GetString("breakpoints"), "2001");
  kit.Run("2000");
  kit.UntilStopped();
  kit.Press("snglnext");
  EXPECT_EQ(kit.cpu().pointer, 0x2002);
  EXPECT_EQ(kit.cpu().A, "2");
  kit.BootMain();  // the app again, on the same store
  EXPECT_EQ(kit.dbg().breakpoints().List(), std::vector<uint16_t>{0x2001});
  kit.dbg().breakpoints().Clear(0x2001);
  EXPECT_FALSE(kit.store.HasKey("breakpoints"));
}

TEST(DebugOver, ACallRunsToItsReturn) {
  DebugKit kit;
  // 2000 CALL 2010; 2003 INR A; 2004 HLT; 2010 MVI B,07; 2012 CALL 2020;
  // 2015 RET; 2020 INR C; 2021 RET
  kit.Poke(0x2000, {"CD", "10", "20", "3C", "76"});
  kit.Poke(0x2010, {"06", "07", "CD", "20", "20", "C9"});
  kit.Poke(0x2020, {"0C", "C9"});
  kit.StepFrom("2000");
  EXPECT_TRUE(kit.dbg().Over());
  kit.UntilStopped();
  EXPECT_EQ(kit.cpu().pointer, 0x2003);
  EXPECT_EQ(kit.cpu().B, "07");
  EXPECT_EQ(kit.cpu().C, "1");
  EXPECT_TRUE(kit.cpu().tem_pnt.empty());
  // Any other instruction is one step.
  kit.dbg().Over();
  EXPECT_EQ(kit.cpu().pointer, 0x2004);
  EXPECT_FALSE(kit.cpu().RunExecute);
  // A breakpoint inside the call stops the run there.
  kit.dbg().breakpoints().Set(0x2020);
  kit.StepFrom("2000");
  kit.dbg().Over();
  kit.UntilStopped();
  EXPECT_EQ(kit.cpu().pointer, 0x2020);
}

TEST(DebugOver, RunToHere) {
  DebugKit kit;
  kit.Poke(0x2000, {"3C", "3C", "3C", "3C", "76"});
  kit.StepFrom("2000");
  EXPECT_TRUE(kit.dbg().RunTo(0x2003));
  kit.UntilStopped();
  EXPECT_EQ(kit.cpu().pointer, 0x2003);
  EXPECT_EQ(kit.cpu().A, "3");
  kit.Run("2000");
  EXPECT_FALSE(kit.dbg().Over());
  EXPECT_FALSE(kit.dbg().RunTo(0x2000));
}

TEST(DebugRegisters, EditedBetweenStepsAndUndoneWithTheStepBefore) {
  DebugKit kit;
  kit.Poke(0x2000, {"3C", "3C", "76"});
  kit.StepFrom("2000");
  kit.Step();
  EXPECT_TRUE(kit.dbg().SetRegister("B", "a5"));
  EXPECT_EQ(kit.cpu().B, "A5");
  EXPECT_EQ(kit.Text("Be"), "A5");
  EXPECT_TRUE(kit.dbg().SetRegister("CY", "1"));
  EXPECT_EQ(kit.cpu().Car, 1);
  EXPECT_FALSE(kit.dbg().SetRegister("B", "123"));
  EXPECT_FALSE(kit.dbg().SetRegister("CY", "2"));
  EXPECT_FALSE(kit.dbg().SetRegister("Q", "1"));
  kit.Step();
  EXPECT_EQ(kit.cpu().A, "2");
  kit.dbg().Back(1);
  EXPECT_EQ(kit.cpu().B, "A5");
  kit.dbg().Back(1);
  EXPECT_EQ(kit.cpu().B, "00");
  EXPECT_EQ(kit.cpu().Car, 0);
}

// The page's view and commands (kit85_debug_view, kit85_debug).
TEST(DebugView, CommandsByNameAndTheViewOfAPage) {
  DebugKit kit;
  debug::Debugger& d = kit.dbg();
  EXPECT_TRUE(d.Command("poke", "2000=3c"));
  EXPECT_TRUE(d.Command("poke", "2001=5"));
  EXPECT_FALSE(d.Command("poke", "2002=123"));
  EXPECT_FALSE(d.Command("poke", "2002"));
  EXPECT_EQ(kit.store.GetString("2000.dat"), "3C");
  EXPECT_EQ(kit.store.GetString("2001.dat"), "05");
  EXPECT_TRUE(d.Command("toggle", "2005"));
  EXPECT_TRUE(d.Command("break", "200a"));
  EXPECT_TRUE(d.Command("toggle", "2005"));
  EXPECT_FALSE(d.Command("break", "12345"));
  EXPECT_NE(d.message().find("address"), std::string::npos);
  EXPECT_TRUE(d.Command("setreg", "B=12"));
  EXPECT_FALSE(d.Command("setreg", "B"));
  EXPECT_FALSE(d.Command("back", ""));
  EXPECT_FALSE(d.Command("fly", ""));
  const std::size_t entries = kit.store.Size();
  const std::string v = d.ViewJson(0x20FF);
  EXPECT_EQ(kit.store.Size(), entries);  // the view creates no cell
  EXPECT_NE(v.find("\"breakpoints\":[8202]"), std::string::npos) << v;
  EXPECT_NE(v.find("\"page\":8192,\"cells\":[\"3C\",\"05\",\"00\""), std::string::npos) << v;
  EXPECT_NE(v.find("\"B\":\"12\""), std::string::npos) << v;
  EXPECT_NE(v.find("\"MPstack\":[\"ACBD\"]"), std::string::npos) << v;
  EXPECT_NE(v.find("\"changed\":[0,1]"), std::string::npos) << v;
}

// Random programs: N single steps forward, then back one at a time through
// every state passed, then forward again through the same states.
TEST(DebugProperty, RandomProgramsForwardBackForward) {
  std::mt19937 rng(8085);
  const auto below = [&rng](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  constexpr const char* kHex = "0123456789ABCDEF";
  for (int program = 0; program < 60; ++program) {
    // Every third program in the exact 8085, its stack in memory.
    const bool exact = program % 3 == 2;
    SCOPED_TRACE("program " + std::to_string(program) + (exact ? " (8085)" : " (kit)"));
    DebugKit kit;
    if (exact) kit.cpu().SetModel(CpuModel::kIntel8085, false);
    for (int32_t a = 0x2000; a < 0x2100; ++a) {
      uint32_t v = below(256);
      // Returns and HLT less often, so that programs go somewhere.
      if (v == 0x76 || v == 0xC9) v = below(256);
      kit.dat().save(Hexconverter::Tohexadecimal4D(a), std::string{kHex[v >> 4], kHex[v & 15]});
    }
    kit.StepFrom("2000");
    const int n = 1 + static_cast<int>(below(200));
    std::vector<Snapshot> states{kit.Take()};
    int firstTyped = n + 1;
    for (int i = 1; i <= n; ++i) {
      kit.Step();
      // Now and then a cell typed in between steps.
      if (below(16) == 0) {
        kit.dat().save(Hexconverter::Tohexadecimal4D(0x2000 + below(0x200)), "3C");
        firstTyped = std::min(firstTyped, i);
      }
      states.push_back(kit.Take());
    }
    for (int i = n - 1; i >= 0 && !HasFailure(); --i) {
      ASSERT_EQ(kit.dbg().Back(1), 1);
      ASSERT_TRUE(Same(kit.Take(), states[static_cast<std::size_t>(i)])) << "back to step " << i;
    }
    EXPECT_EQ(kit.dbg().history(), 0u);
    // The typed cells are undone with the steps before them, so forward
    // again runs the program as it first was, up to the first cell typed.
    for (int i = 1; i < firstTyped && !HasFailure(); ++i) {
      kit.Step();
      ASSERT_TRUE(Same(kit.Take(), states[static_cast<std::size_t>(i)])) << "forward again to step " << i;
    }
  }
}

// The same for random runs: run, step back to the start, run again.
TEST(DebugProperty, RandomRunsBackToTheStartAndAgain) {
  std::mt19937 rng(85);
  const auto below = [&rng](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  constexpr const char* kHex = "0123456789ABCDEF";
  for (int program = 0; program < 45; ++program) {
    const bool exact = program % 3 == 2;
    SCOPED_TRACE("program " + std::to_string(program) + (exact ? " (8085)" : " (kit)"));
    DebugKit kit;
    if (exact) kit.cpu().SetModel(CpuModel::kIntel8085, false);
    for (int32_t a = 0x2000; a < 0x2100; ++a) {
      uint32_t v = below(256);
      // No pauses: they count frame time, which moves on.
      while (v == 0xED && !exact) v = below(256);
      kit.dat().save(Hexconverter::Tohexadecimal4D(a), std::string{kHex[v >> 4], kHex[v & 15]});
    }
    kit.Run("2000");
    const Snapshot start = kit.Machine();
    const uint64_t frames = 1 + below(60);
    for (uint64_t f = 0; f < frames && kit.cpu().RunExecute; ++f) kit.Frames();
    const Snapshot end = kit.Machine();
    const std::size_t steps = kit.dbg().history();
    EXPECT_EQ(kit.dbg().Back(static_cast<int>(steps)), static_cast<int>(steps));
    EXPECT_TRUE(Same(kit.Machine(), start));
    kit.Press("Fill");
    for (uint64_t f = 0; f < frames && kit.cpu().RunExecute; ++f) kit.Frames();
    EXPECT_TRUE(Same(kit.Machine(), end));
    EXPECT_EQ(kit.dbg().history(), steps);
  }
}

// The frames of one long run of frames follow one another, and a run's
// steps go on from frame to frame without a new look at the whole state:
// every step back gives what the same run in frames that do not follow
// one another gives, the panel's fields written at each frame's end
// included.
TEST(DebugHistory, FramesThatFollowOneAnotherKeepTheSameSteps) {
  std::mt19937 rng(8085);
  const auto below = [&rng](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  constexpr const char* kHex = "0123456789ABCDEF";
  for (int program = 0; program < 16; ++program) {
    SCOPED_TRACE("program " + std::to_string(program));
    DebugKit following, apart;
    for (int32_t a = 0x2000; a < 0x2100; ++a) {
      uint32_t v = below(256);
      // A few long loops of plain steps, so that runs outlast the trace.
      if (a % 16 == 0) v = 0x00;
      const std::string text{kHex[v >> 4], kHex[v & 15]};
      for (DebugKit* kit : {&following, &apart}) kit->dat().save(Hexconverter::Tohexadecimal4D(a), text);
    }
    const uint64_t frames = 20 + below(60);
    for (DebugKit* kit : {&following, &apart}) {
      kit->Run("2000");
      for (uint64_t f = 0; f < frames && kit->cpu().RunExecute; ++f) {
        kit->engine().RunFrame(kit->Now(), false, kit == &following && f > 0);
        ++kit->frames;
      }
      kit->Frames();
    }
    ASSERT_EQ(following.dbg().history(), apart.dbg().history());
    ASSERT_EQ(following.dbg().historyBytes(), apart.dbg().historyBytes());
    ASSERT_TRUE(Same(following.Machine(), apart.Machine()));
    for (std::size_t back = following.dbg().history(); back > 0; --back) {
      ASSERT_EQ(following.dbg().Back(1), 1);
      ASSERT_EQ(apart.dbg().Back(1), 1);
      ASSERT_TRUE(Same(following.Machine(), apart.Machine())) << back << " steps before the end";
    }
  }
}

TEST(DebugHistory, ReachesBackAHundredThousandInstructions) {
  DebugKit kit;
  // 2000 INX B; 2001 STAX... a loop that writes a cell and a port:
  // 2000 INR A; 2001 STA 3000; 2004 OUT 05; 2006 JMP 2000
  kit.Poke(0x2000, {"3C", "32", "00", "30", "D3", "05", "C3", "00", "20"});
  kit.Run("2000");
  const Snapshot start = kit.Machine();
  kit.Frames(10001);  // 100,010 instructions
  EXPECT_GE(kit.dbg().history(), 100000u);
  const int back = static_cast<int>(kit.dbg().history());
  EXPECT_EQ(kit.dbg().Back(back), back);
  if (static_cast<std::size_t>(back) == 100010u) {
    EXPECT_TRUE(Same(kit.Machine(), start));
  }
  EXPECT_LE(kit.dbg().historyRing().bytesReserved(), 40u << 20);
}

// A run's steps one after the other look only at what the instruction
// before them can change (KitModelState::Writes). Every instruction, from
// random states: nothing else of the packed state changes.
TEST(DebugHistory, EachInstructionChangesOnlyWhatItIsListedFor) {
  using debug::KitModelState;
  std::mt19937 rng(8085);
  const auto below = [&rng](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  constexpr const char* kHex = "0123456789ABCDEF";
  const auto byte = [&] {
    const uint32_t v = below(256);
    return below(4) == 0 ? std::string{kHex[v & 15]} : std::string{kHex[v >> 4], kHex[v & 15]};
  };
  Kit kit;
  Exicuter& x = kit.cpu();
  const KitModelState state(x);
  for (int op = 0; op < 256; ++op) {
    const uint32_t fields = KitModelState::Writes(op);
    if (fields & KitModelState::kAnything) continue;
    const std::string opcode{kHex[op >> 4], kHex[op & 15]};
    for (int trial = 0; trial < 60; ++trial) {
      SCOPED_TRACE("opcode " + opcode + ", trial " + std::to_string(trial));
      for (ShortText* r : {&x.A, &x.B, &x.C, &x.D, &x.E, &x.H, &x.L}) *r = byte();
      // H and L name a cell of the program's page or of the data page.
      x.H = below(2) ? "20" : "30";
      for (int32_t* f : {&x.Sign, &x.Zero, &x.AxCy, &x.Par, &x.Car, &x.b2, &x.b4, &x.b6})
        *f = static_cast<int32_t>(below(2));
      x.maskstatus.clear();
      for (int i = 0; i < 8; ++i) x.maskstatus += below(2) ? '1' : '0';
      x.MPstack.clear();
      x.tem_pnt.clear();
      for (uint32_t i = below(4); i > 0; --i) {
        x.MPstack.push_back(byte() + byte());
        if (x.MPstack.back().size() != 4) x.MPstack.back() = "12AB";
        x.tem_pnt.push_back(static_cast<int32_t>(0x2000 + below(0x100)));
      }
      x.pointer = static_cast<int32_t>(0x2000 + below(0xF0));
      for (int k = 1; k <= 2; ++k) kit.dat().save(Hexconverter::Tohexadecimal4D(x.pointer + k), byte());
      x.errorend = false;
      uint32_t before[20], after[20];
      ASSERT_EQ(state.Size(), sizeof before);
      ASSERT_TRUE(state.SavePacked(before));
      const int32_t marks = x.dFlag;
      EXPECT_EQ(x.exe(opcode), op);
      state.SavePacked(after);
      uint64_t changed = 0;
      for (std::size_t i = 0; i < 20; ++i) changed |= static_cast<uint64_t>(before[i] != after[i]) << i;
      EXPECT_EQ(changed & ~KitModelState::Words(fields), 0u) << "words changed: " << std::hex << changed;
      if ((fields & KitModelState::kMarks) == 0) {
        EXPECT_EQ(x.dFlag, marks);
      }
    }
  }
}

TEST(DebugHistory, RingsDropTheOldestSteps) {
  debug::History h(4, 8, 256);
  for (uint8_t i = 0; i < 20; ++i) {
    std::memset(h.NextState(), i, 4);
    h.Open();
    h.CellText(i, 'A', 'B');
  }
  EXPECT_EQ(h.steps(), 8u);
  uint8_t state[4];
  std::vector<uint16_t> cells;
  const auto cell = [&cells](const debug::DeltaView& d) { cells.push_back(d.cell); };
  h.PopNewest(state, cell);
  EXPECT_EQ(state[0], 19);
  h.PopNewest(state, cell);
  EXPECT_EQ(state[3], 18);
  EXPECT_EQ(cells, (std::vector<uint16_t>{19, 18}));
  // A step whose own journal outgrows the ring leaves nothing to undo.
  h.ConsoleDrop(std::string(300, 'x'));
  EXPECT_EQ(h.steps(), 0u);
  // Entries that wrap round the ring's end read back whole.
  for (uint8_t i = 0; i < 20; ++i) {
    std::memset(h.NextState(), i, 4);
    h.Open();
    h.Entry("odd key", true, false, 0, "wrapped text " + std::to_string(i));
  }
  for (int i = 19; i >= 0 && h.steps() > 0; --i) {
    std::string got;
    h.PopNewest(state, [&got](const debug::DeltaView& d) { got = std::string(d.key) + "=" + std::string(d.text); });
    EXPECT_EQ(got, "odd key=wrapped text " + std::to_string(i));
    EXPECT_EQ(state[0], i);
  }
}

}  // namespace

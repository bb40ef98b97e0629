// The run loop: ten steps a frame, the trace line, its limit of 150, the
// end conditions in their order, the pause, the console's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit_fixture.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const char* const kZeros = "B:00, C:00, D:00, E:00, H:00, L:00";

TEST(CpuRun, ProgramRunsToItsHaltInOneFrame) {
  Kit kit;
  kit.Poke(0x2000, {"3E", "05", "76"});
  kit.Run("2000");
  EXPECT_TRUE(kit.Text("console").empty());
  kit.Frames();
  EXPECT_EQ(kit.console(), std::string("\n1 | Executed: 2000 | 3E | A:05, ") + kZeros +
                               " | S:0, Z:0, Ac:0, P:0, Cy:0\n2 | Executed: 2002 | 76 | A:05, " + kZeros +
                               " | S:0, Z:0, Ac:0, P:0, Cy:0");
  EXPECT_FALSE(kit.cpu().RunExecute);
  EXPECT_EQ(kit.cpu().pointer, 0x2002);
  EXPECT_EQ(kit.display().MemDisp, "E   ");
  EXPECT_EQ(kit.display().DatDisp, "  ");
  EXPECT_TRUE(kit.cpu().gochk);
  // The run key again: the blanks of "E   " count as 0.
  kit.Press("Fill");
  EXPECT_EQ(kit.cpu().pointer, 0xE000);
}

TEST(CpuRun, UndefinedOpcodeEndsTheRunAtTheNextStep) {
  Kit kit;
  kit.Poke(0x2000, {"10"});
  kit.Run("2000");
  kit.Frames();
  EXPECT_EQ(kit.console(), std::string("\nError: Hexcode error at : 2000\n1 | Executed: 2000 | 10 | A:00, ") + kZeros +
                               " | S:0, Z:0, Ac:0, P:0, Cy:0");
  EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, "Err-03");
  EXPECT_EQ(kit.cpu().pointer, 0x10000);
  EXPECT_FALSE(kit.cpu().RunExecute);
  // DisError cancelled the GO.
  kit.Press("Fill");
  EXPECT_EQ(kit.display().DatDisp, "01");
  EXPECT_EQ(Count(kit.console(), "\n Error: Unable to fill"), 1u);
}

TEST(CpuRun, ReturnWithAnEmptyStackEndsTheRunWithError06) {
  Kit kit;
  kit.Poke(0x2000, {"C9"});
  kit.Run("2000");
  kit.Frames();
  EXPECT_EQ(kit.console(), std::string("\nError: Stack empty at : 2000\n1 | Executed: 2000 | C9 | A:00, ") + kZeros +
                               " | S:0, Z:0, Ac:0, P:0, Cy:0");
  EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, "Err-06");
  EXPECT_EQ(kit.cpu().pointer, 0x2000);
  EXPECT_FALSE(kit.cpu().RunExecute);
}

TEST(CpuRun, StartAddressTakesDashesAsZeros) {
  struct Case {
    const char* keys;
    int32_t start;
  } const cases[] = {{"20", 0x0020}, {"", 0x0000}, {"2", 0x0002}, {"12345", 0x2345}};
  for (const Case& c : cases) {
    Kit kit;
    kit.Press("GO");
    kit.Keys(c.keys);
    kit.Press("Fill");
    EXPECT_EQ(kit.cpu().pointer, c.start) << c.keys;
    EXPECT_TRUE(kit.cpu().RunExecute);
  }
}

TEST(CpuRun, InstructionAtTheTopOfMemoryEndsWithError00) {
  Kit kit;
  kit.Poke(0xFFFF, {"00"});
  kit.Run("FFFF");
  kit.Frames();
  EXPECT_EQ(kit.console(), std::string("\n1 | Executed: FFFF | 00 | A:00, ") + kZeros +
                               " | S:0, Z:0, Ac:0, P:0, Cy:0\n Error: Trying to access unavailable memory: 0000");
  EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, "Err-00");
  EXPECT_FALSE(kit.cpu().RunExecute);
}

TEST(CpuRun, TraceStopsAt150LinesButConsoleLinesGoOn) {
  Kit kit;
  kit.Poke(0x2000, {"37", "C3", "00", "20"});  // STC; JMP 2000
  kit.Run("2000");
  kit.Frames(20);
  EXPECT_EQ(kit.cpu().executionCount, 150);
  EXPECT_EQ(Count(kit.console(), " | Executed: "), 150u);
  EXPECT_EQ(Count(kit.console(), "\n150 | Executed: "), 1u);
  EXPECT_EQ(Count(kit.console(), ": Carry Flag Set to : 1  "), 100u);
  // A new run starts a new trace.
  kit.Press("StopExecution");
  kit.Run("2000");
  kit.Frames();
  EXPECT_EQ(kit.cpu().executionCount, 10);
  EXPECT_EQ(Count(kit.console(), "\n1 | Executed: "), 1u);
}

TEST(CpuRun, TraceShowsTheFlagsOfTheFrameStart) {
  Kit kit;
  kit.Poke(0x2000, {"3E", "FF", "C6", "01", "C3", "04", "20"});  // MVI A,FF; ADI 01; JMP 2004
  kit.Run("2000");
  kit.Frames();
  const std::string first = kit.console();
  EXPECT_NE(first.find("\n2 | Executed: 2002 | C6 | A:00, " + std::string(kZeros) + " | S:0, Z:0, Ac:0, P:0, Cy:0"),
            std::string::npos);
  EXPECT_EQ(kit.Text("Flge"), ": 0\n: 0\n: 1\n: 0\n: 1");
  kit.Frames();
  EXPECT_NE(kit.console().find("\n11 | Executed: 2004 | C3 | A:00, " + std::string(kZeros) +
                               " | S:0, Z:0, Ac:1, P:0, Cy:1"),
            std::string::npos);
}

TEST(CpuRun, PauseWaitsItsTimeInFrames) {
  // At 64 frames a second, ED 0Ah waits until the frame at 1.0 s.
  Kit kit;
  kit.Poke(0x2000, {"ED", "0A", "76"});
  kit.Run("2000");
  kit.Frames(64);  // frame times 0 to 63/64
  EXPECT_TRUE(kit.cpu().RunExecute);
  EXPECT_TRUE(kit.cpu().wat);
  EXPECT_EQ(kit.cpu().executionCount, 1);
  EXPECT_EQ(kit.display().MemDisp + kit.display().DatDisp, "2000ED");
  kit.Frames();  // 1.0 s: the pause ends, the halt runs, the run ends
  EXPECT_FALSE(kit.cpu().RunExecute);
  EXPECT_FALSE(kit.cpu().wat);
  EXPECT_EQ(kit.cpu().executionCount, 2);
}

TEST(CpuRun, PauseOfZeroCostsTwoSteps) {
  // ED 00 at step 1, the start taken at step 2, ended at step 3; the
  // halt runs at step 4 and the run ends at step 5.
  Kit kit;
  kit.Poke(0x2000, {"ED", "00", "76", "76", "76", "76", "76", "76"});
  kit.Run("2000");
  kit.Frames();
  EXPECT_FALSE(kit.cpu().RunExecute);
  EXPECT_EQ(kit.cpu().pointer, 0x2002);
  EXPECT_EQ(kit.cpu().executionCount, 2);
}

TEST(CpuRun, StacksAndMarkersCarryOverIntoTheNextRun) {
  Kit kit;
  kit.Poke(0x2000, {"FD", "CD", "00", "21", "76"});  // MARK; CALL 2100; HLT
  kit.Poke(0x2100, {"76"});
  kit.Poke(0x2200, {"FD", "C9"});                     // MARK; RET
  kit.Run("2000");
  kit.Finish();
  kit.Run("2200");
  kit.Frames();
  EXPECT_EQ(kit.cpu().pointer, 0x2004);  // the return address of the first run
  EXPECT_TRUE(kit.cpu().tem_pnt.empty());
  EXPECT_NE(kit.console().find("\n On address 2200-------- flag 2 -------"), std::string::npos);
}

TEST(CpuRun, ConsoleKeepsItsLast1000Lines) {
  Kit kit;
  kit.Poke(0x2000, {"FD", "C3", "00", "20"});  // MARK; JMP 2000
  kit.Run("2000");
  kit.Frames(300);  // 1500 markers and 150 trace lines
  const std::string& text = kit.console();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
  EXPECT_EQ(text.substr(0, 1), "\n");
  const std::string last = "\n On address 2000-------- flag 1500 -------";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// The exact model at the speeds whose frames step the quick way past the
// trace: the register panel and the flag label follow the registers as
// the run goes, not only once it ends. The program counts in B about
// twice a second at the real speed.
TEST(CpuRun, ExactModelPanelFollowsTheRunAtEverySpeed) {
  for (const char* speed : {"kit", "real", "max", "5000"}) {
    Kit kit;
    kit.cpu().SetModel(CpuModel::kIntel8085, false);
    ASSERT_TRUE(kit.cpu().SetSpeed(speed, false));
    // MVI B,00; LOOP: INR B; LXI D,FFFF; DLY: DCX D; MOV A,D; ORA E;
    // JNZ DLY; JMP LOOP
    kit.Poke(0x2000, {"06", "00", "04", "11", "FF", "FF", "1B", "7A", "B3", "C2", "06", "20", "C3", "02", "20"});
    kit.Run("2000");
    kit.Frames(4 * 64);
    ASSERT_TRUE(kit.cpu().RunExecute) << speed;
    for (int settle = 0; settle < 2; ++settle) {
      const Exicuter& c = kit.cpu();
      if (std::string(speed) != "kit") {
        EXPECT_NE(c.B, "00") << speed << ": B counted";
      }
      EXPECT_EQ(kit.Text("Be"), c.B) << speed;
      EXPECT_EQ(kit.Text("Ae"), c.A) << speed;
      EXPECT_EQ(kit.Text("De"), c.D) << speed;
      kit.Frames(3);
    }
  }
}

}  // namespace

// A headless run of many frames draws only the last one (`frame N` of
// kit85 script): the panel it leaves is the one that drawing every frame
// leaves, whether the run is still going, has just halted or halted
// frames before.
TEST(CpuRun, FramesNothingLooksAtLeaveThePanelToTheNextDrawnOne) {
  // MVI B,03; MVI C,FF; DCR C; JNZ 2004; DCR B; JNZ 2002; HLT: about 1,540
  // steps, 154 frames.
  const std::initializer_list<const char*> program = {"06", "03", "0E", "FF", "0D", "C2", "04",
                                                       "20", "05", "C2", "02", "20", "76"};
  const char* const labels[] = {"Ae", "Be", "Ce", "De", "Ee", "He", "Le", "Flge", "M1", "M2", "M3", "M4", "D1", "D2"};
  for (uint64_t frames : {1, 14, 16, 90, 154, 155, 200}) {
    Kit drawn, headless;
    for (Kit* kit : {&drawn, &headless}) {
      kit->Poke(0x2000, program);
      kit->Run("2000");
    }
    drawn.Frames(frames);
    for (uint64_t i = 0; i < frames; ++i) {
      headless.engine().RunFrame(headless.Now(), i + 1 == frames);
      ++headless.frames;
    }
    ASSERT_EQ(headless.cpu().cycles, drawn.cpu().cycles) << frames << " frames";
    for (const char* id : labels) EXPECT_EQ(headless.Text(id), drawn.Text(id)) << id << " after " << frames << " frames";
  }
}

// Each lab board from a program that drives it: a table of small programs,
// the bench they run on and the board's state they leave, run on the whole
// kit (the exact 8085, and the kit's own model where it has what the
// program needs); then the processor's lines: an 8253 on RST 7.5 keeping
// time, TRAP, RST 6.5 by its level, and SID and SOD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/kit_memory.h"
#include "kit_fixture.h"

namespace {

struct Program {
  const char* what;
  std::vector<const char*> bench;  // bench lines
  std::vector<const char*> inputs; // name=value pairs, "switches=3C"
  const char* source;
  const char* board;
  const char* state;    // BoardJson(board)
  bool kitModelToo;     // the kit's model runs it the same
  int result = -1;      // the byte at 3000h, when the program stores one
};

// Runs the program from 2000h in the model until it halts.
void RunProgram(Kit& kit, const Program& p, CpuModel model) {
  lab::Bench& bench = *kit.app->main()->bench;
  for (const char* line : p.bench) ASSERT_EQ(bench.Command(line), "") << line;
  for (const char* in : p.inputs) {
    const std::string s = in;
    const std::size_t eq = s.find('=');
    ASSERT_EQ(bench.SetInput(s.substr(0, eq), s.substr(eq + 1)), "") << in;
  }
  const asm85::Assembly a = asm85::Assemble(std::string("        ORG 2000H\n") + p.source, model);
  for (const auto& e : a.errors) FAIL() << e.line << ": " << e.message;
  asm85::StoreBytes(kit.dat(), a.segments);
  kit.cpu().SetModel(model);
  ASSERT_TRUE(kit.cpu().SetSpeed("100000", false));
  kit.Run("2000");
  kit.Finish(1000);
  ASSERT_FALSE(kit.cpu().RunExecute) << "the program did not halt";
}

const Program kPrograms[] = {
    {"leds: a byte on port A",
     {"device 8255 80", "wire leds 8255@80.A"},
     {},
     "MVI A,80H\n OUT 83H\n MVI A,0A5H\n OUT 80H\n HLT\n",
     "leds", "\"A5\"", true},
    {"switches to leds, inverted",
     {"device 8255 80", "wire leds 8255@80.A", "wire switches 8255@80.B"},
     {"switches=3C"},
     "MVI A,82H\n OUT 83H\n IN 81H\n CMA\n OUT 80H\n HLT\n",
     "leds", "\"C3\"", true},
    {"leds on the low half of port C by bit set/reset",
     {"device 8255 80", "wire leds 8255@80.CL"},
     {},
     "MVI A,80H\n OUT 83H\n MVI A,01H\n OUT 83H\n MVI A,05H\n OUT 83H\n MVI A,0DH\n OUT 83H\n HLT\n",
     "leds", "\"05\"", true},
    {"sevenseg: two digits multiplexed, blanked between them",
     {"device 8255 80", "wire sevenseg 8255@80.A 8255@80.B"},
     {},
     "MVI A,80H\n OUT 83H\n"
     " XRA A\n OUT 81H\n MVI A,06H\n OUT 80H\n MVI A,01H\n OUT 81H\n"
     " XRA A\n OUT 81H\n MVI A,5BH\n OUT 80H\n MVI A,02H\n OUT 81H\n HLT\n",
     "sevenseg", "{\"digits\":[\"06\",\"5B\",\"00\",\"00\"],\"common\":\"cathode\"}", true},
    {"sevenseg: a digit not refreshed for 20 ms goes dark",
     {"device 8255 80", "wire sevenseg 8255@80.A 8255@80.B anode 2"},
     {},
     "MVI A,80H\n OUT 83H\n"
     " MVI A,0FFH\n OUT 81H\n MVI A,0F9H\n OUT 80H\n MVI A,0FEH\n OUT 81H\n"  // digit 0: 06
     " MVI A,0FFH\n OUT 81H\n MVI A,0A4H\n OUT 80H\n MVI A,0FDH\n OUT 81H\n"  // digit 1: 5B
     " LXI B,1200H\nW: DCX B\n MOV A,B\n ORA C\n JNZ W\n HLT\n",
     "sevenseg", "{\"digits\":[\"00\",\"5B\"],\"common\":\"anode\"}", false},
    {"traffic: north-south red with pedestrians walking, east-west green",
     {"device 8255 80", "wire traffic 8255@80.A 8255@80.B"},
     {},
     "MVI A,80H\n OUT 83H\n MVI A,49H\n OUT 80H\n OUT 81H\n HLT\n",
     "traffic", "{\"N\":\"RW\",\"E\":\"G\",\"S\":\"RW\",\"W\":\"G\"}", true},
    {"stepper: wave drive forward four steps",
     {"device 8255 80", "wire stepper 8255@80.A"},
     {},
     "MVI A,80H\n OUT 83H\n MVI A,01H\n OUT 80H\n MVI A,02H\n OUT 80H\n MVI A,04H\n OUT 80H\n"
     " MVI A,08H\n OUT 80H\n MVI A,01H\n OUT 80H\n HLT\n",
     "stepper", "{\"coils\":\"1\",\"steps\":4,\"angle\":7.2}", true},
    {"stepper: full steps backward from A",
     {"device 8255 80", "wire stepper 8255@80.CH"},
     {},
     "MVI A,80H\n OUT 83H\n MVI A,90H\n OUT 82H\n MVI A,0C0H\n OUT 82H\n MVI A,60H\n OUT 82H\n HLT\n",
     "stepper", "{\"coils\":\"6\",\"steps\":-3,\"angle\":355.5}", true},
    {"stepper: half steps forward",
     {"device 8255 80", "wire stepper 8255@80.A"},
     {},
     "MVI A,80H\n OUT 83H\n LXI H,STEPS\n MVI B,5\nNEXT: MOV A,M\n OUT 80H\n INX H\n DCR B\n JNZ NEXT\n HLT\n"
     "STEPS: DB 1,3,2,6,4\n",
     "stepper", "{\"coils\":\"4\",\"steps\":4,\"angle\":3.6}", true},
    {"dac: a sawtooth, 00 to FF",
     {"device 8255 80", "wire dac 8255@80.A"},
     {},
     "MVI A,80H\n OUT 83H\n XRA A\nRAMP: OUT 80H\n INR A\n JNZ RAMP\n HLT\n",
     "dac", "{\"value\":\"FF\",\"samples\":255}", false},
    {"adc: channel 3 converted, waited for on EOC, read with OE",
     {"device 8255 80", "wire adc 8255@80.A 8255@80.B 8255@80.C"},
     {"knob3=9A"},
     "MVI A,98H\n OUT 83H\n MVI A,03H\n OUT 81H\n MVI A,01H\n OUT 82H\n XRA A\n OUT 82H\n"
     "W: IN 82H\n ANI 80H\n JZ W\n MVI A,02H\n OUT 82H\n IN 80H\n STA 3000H\n HLT\n",
     "adc", "{\"channel\":3,\"eoc\":1,\"value\":\"9A\",\"knobs\":[\"00\",\"00\",\"00\",\"9A\",\"00\",\"00\",\"00\",\"00\"]}",
     false, 0x9A},
    {"keys: row 2 driven low finds the key at column 1",
     {"device 8255 80", "wire keys 8255@80.CL 8255@80.CH"},
     {"key21=1"},
     "MVI A,88H\n OUT 83H\n MVI A,0BH\n OUT 82H\n IN 82H\n STA 3000H\n HLT\n",
     "keys", "{\"down\":[[2,1]]}", false, 0xDB},
    {"buzzer: an 8253 square wave of 1 kHz",
     {"device 8253 84", "wire buzzer 8253@84.OUT0"},
     {},
     "MVI A,36H\n OUT 87H\n XRA A\n OUT 84H\n MVI A,06H\n OUT 84H\n"
     " LXI B,0800H\nW: DCX B\n MOV A,B\n ORA C\n JNZ W\n HLT\n",
     "buzzer", "{\"level\":1,\"hz\":1000}", false},
    // A period of 1456 T-states: 7 + 10 + 7 + 50 * 14 - 3 each half, and 14
    // for the outer count: 3072000 / 1456 = 2110 Hz.
    {"buzzer: a port line toggled by the program",
     {"device 8255 80", "wire buzzer 8255@80.PC0"},
     {},
     "MVI A,80H\n OUT 83H\n MVI D,40\nCYCLE: MVI A,01H\n OUT 83H\n MVI B,50\nHOLD1: DCR B\n JNZ HOLD1\n"
     " MVI A,00H\n OUT 83H\n MVI B,50\nHOLD0: DCR B\n JNZ HOLD0\n DCR D\n JNZ CYCLE\n HLT\n",
     "buzzer", "{\"level\":0,\"hz\":2110}", false},
    {"scope: an 8253 rate generator's pulses",
     {"device 8253 84 3072000", "wire scope 8253@84.OUT1"},
     {},
     "MVI A,54H\n OUT 87H\n MVI A,64H\n OUT 85H\n MVI B,100\nW: DCR B\n JNZ W\n HLT\n",
     "scope", "{\"traces\":[{\"pin\":\"8253@84.OUT1\",\"level\":1,\"edges\":28}]}", false},
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.what; }

class BoardProgram : public testing::TestWithParam<Program> {};

TEST_P(BoardProgram, LeavesTheBoardAsItSays) {
  const Program& p = GetParam();
  for (CpuModel model : {CpuModel::kIntel8085, CpuModel::kKit}) {
    if (model == CpuModel::kKit && !p.kitModelToo) continue;
    SCOPED_TRACE(model == CpuModel::kKit ? "kit model" : "8085");
    Kit kit;
    RunProgram(kit, p, model);
    EXPECT_EQ(kit.app->main()->bench->BoardJson(p.board), p.state);
    if (p.result >= 0) {
      EXPECT_EQ(kit.Load(0x3000), Hexconverter::Tohexadecimal(p.result));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardProgram, testing::ValuesIn(kPrograms));

// The classic clock: counter 0 as a rate generator of 10 ms on RST 7.5;
// the service routine counts the ticks at 3000h.
TEST(BenchLines, TimerOnRst75KeepsTime) {
  Kit kit;
  lab::Bench& bench = *kit.app->main()->bench;
  ASSERT_EQ(bench.Command("device 8253 84"), "");
  ASSERT_EQ(bench.Command("wire 8253@84.OUT0 RST7.5"), "");
  const char* source =
      "        ORG 003CH\n JMP TICK\n"
      "        ORG 2000H\n LXI SP,3FF0H\n XRA A\n STA 3000H\n"
      " MVI A,34H\n OUT 87H\n MVI A,00H\n OUT 84H\n MVI A,3CH\n OUT 84H\n"  // 15360: 10 ms at 1.536 MHz
      " MVI A,0BH\n SIM\n EI\n"
      "WAIT: LDA 3000H\n CPI 5\n JC WAIT\n HLT\n"
      "TICK: PUSH PSW\n LDA 3000H\n INR A\n STA 3000H\n POP PSW\n EI\n RET\n";
  const asm85::Assembly a = asm85::Assemble(source, CpuModel::kIntel8085);
  ASSERT_TRUE(a.errors.empty());
  asm85::StoreBytes(kit.dat(), a.segments);
  kit.cpu().SetModel(CpuModel::kIntel8085);
  ASSERT_TRUE(kit.cpu().SetSpeed("100000", false));
  kit.Run("2000");
  kit.Finish(1000);
  EXPECT_EQ(kit.Load(0x3000), "05");
  // Five ticks of 10 ms: the run took 50 ms of processor time and a little.
  const int64_t t = kit.app->main()->bench->bus().now();
  EXPECT_GE(t, 5 * 30720);
  EXPECT_LT(t, 5 * 30720 + 2000);
}

// TRAP from a port line, RST 6.5 held by its level, SID read by RIM and
// SOD set by SIM, each through a wire.
TEST(BenchLines, TrapLevelInterruptsAndSerialLines) {
  Kit kit;
  lab::Bench& bench = *kit.app->main()->bench;
  for (const char* line : {"device 8255 80", "wire 8255@80.PC0 TRAP", "wire 8255@80.PC1 RST6.5",
                           "wire 8255@80.PC2 SID", "wire leds 8255@80.A", "wire scope SOD"})
    ASSERT_EQ(bench.Command(line), "") << line;
  const char* source =
      "        ORG 0024H\n JMP TRAPS\n"
      "        ORG 0034H\n JMP R65\n"
      "        ORG 2000H\n LXI SP,3FF0H\n MVI A,80H\n OUT 83H\n"
      " MVI A,05H\n OUT 83H\n RIM\n STA 3002H\n"   // SID high
      " MVI A,0C0H\n SIM\n"                        // SOD high
      " MVI A,01H\n OUT 83H\n NOP\n"               // TRAP
      " MVI A,0DH\n SIM\n EI\n MVI A,03H\n OUT 83H\n NOP\n NOP\n"  // RST 6.5 unmasked, line high
      " HLT\n"
      "TRAPS: MVI A,11H\n STA 3000H\n RET\n"
      "R65: LDA 3001H\n INR A\n STA 3001H\n CPI 3\n JNZ AGAIN\n MVI A,02H\n OUT 83H\n"  // line low after three
      "AGAIN: EI\n RET\n";
  const asm85::Assembly a = asm85::Assemble(source, CpuModel::kIntel8085);
  for (const auto& e : a.errors) FAIL() << e.line << ": " << e.message;
  asm85::StoreBytes(kit.dat(), a.segments);
  kit.Poke(0x3001, {"00"});
  kit.cpu().SetModel(CpuModel::kIntel8085);
  ASSERT_TRUE(kit.cpu().SetSpeed("100000", false));
  kit.Run("2000");
  kit.Finish(1000);
  EXPECT_EQ(kit.Load(0x3000), "11");  // TRAP taken
  EXPECT_EQ(kit.Load(0x3001), "03");  // 6.5 taken while its line stayed high
  EXPECT_EQ(kit.Load(0x3002).substr(0, 1), "8");  // RIM bit 7: SID
  EXPECT_EQ(bench.BoardJson("scope"), "{\"traces\":[{\"pin\":\"SOD\",\"level\":1,\"edges\":1}]}");
}

}  // namespace

namespace {

// The kit's own model has no interrupts: a timer's edges on RST 7.5 while
// it runs are not kept for the 8085 taken up later.
TEST(BenchLines, EdgesInTheKitModelAreNotKeptForTheExactModel) {
  Kit kit;
  lab::Bench& bench = *kit.app->main()->bench;
  ASSERT_EQ(bench.Command("device 8253 84 3072000"), "");
  ASSERT_EQ(bench.Command("wire 8253@84.OUT0 RST7.5"), "");
  kit.cpu().SetModel(CpuModel::kIntel8085);
  kit.cpu().SetModel(CpuModel::kKit);
  lab::Bus& bus = bench.bus();
  bus.Out(0x87, 0x14);  // mode 2, a pulse every 10
  bus.Out(0x84, 10);
  bus.Elapse(100);
  kit.cpu().SetModel(CpuModel::kIntel8085);
  EXPECT_EQ(kit.cpu().exactRegisters()->pending & 0x40, 0);
}

}  // namespace

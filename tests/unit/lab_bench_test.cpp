// The bench's commands: what each refuses and with what message (and that
// a refused line changes nothing), the bench file read and written back,
// taking wires and chips off, and the page's traces.
#include <gtest/gtest.h>

#include <random>

#include "lab/bench.h"

namespace {

using lab::Bench;

TEST(Bench, RefusesWhatCannotBeBuiltAndChangesNothing) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"device 8255 18", "ports 18h and 19h are the kit's display: no device there"},
      {"device 8253 16", "ports 18h and 19h are the kit's display: no device there"},
      {"device 8255 82", "port 82h is taken by 8255@80"},
      {"device 8255 FE", "8255@FE would reach past port FFh"},
      {"device 8259 90", "device takes 8255, 8253 or 8254, not \"8259\""},
      {"device 8255 9", "device takes its first port as two hexadecimal digits"},
      {"device 8253 90 0", "a timer's clock is a rate in Hz from 1 to 10000000"},
      {"device 8253 90 20000000", "a timer's clock is a rate in Hz from 1 to 10000000"},
      {"device 8255 90 1", "too many words for device 8255"},
      {"wire leds 8255@90.A", "no chip 8255@90 on the bench"},
      {"wire leds 8255@80.X", "8255@80 has no pin \"X\" (A, B, C, CL, CH, PA0-PA7, PB0-PB7, PC0-PC7)"},
      {"wire leds PA0", "no pin \"PA0\" (a pin is CHIP@PP.PIN, such as 8255@80.A, or TRAP, RST7.5, RST6.5, RST5.5, SID, SOD)"},
      {"wire buzzer 8255@80.A", "buzzer takes one line, such as 8255@80.PC0 or 8253@84.OUT0, not the group 8255@80.A"},
      {"wire leds", "wire needs a board and its pins, or two pins"},
      {"wire traffic 8255@80.A", "usage: wire traffic PORT PORT"},
      {"wire sevenseg 8255@80.A 8255@80.B dim", "sevenseg takes cathode or anode and a number of digits from 1 to 8, not \"dim\""},
      {"wire 8255@80.A 8255@80.PC0", "8255@80.A and 8255@80.PC0 are not of one width"},
      {"wire 8255@80.PC0 8255@80.PC0", "a pin joined to itself"},
      {"wire leds leds", "no pin \"leds\" (a pin is CHIP@PP.PIN, such as 8255@80.A, or TRAP, RST7.5, RST6.5, RST5.5, SID, SOD)"},
      {"set switches 0F", "no switches board on the bench (wire switches PORT first)"},
      {"set knob 9 10", "usage: set knob N HH (N from 0 to 7)"},
      {"set key 4 0 1", "usage: set key R C 0|1 (R and C from 0 to 3)"},
      {"set lamp 1", "set takes switches, knob or key, not \"lamp\""},
      {"unwire leds", "no leds board on the bench"},
      {"unwire RST7.5", "no wire at RST7.5"},
      {"remove 8255@90", "no chip 8255@90 on the bench"},
      {"frobnicate", "no bench command \"frobnicate\" (device, wire, set, unwire, remove, reset, clear)"},
  };
  Bench bench;
  ASSERT_EQ(bench.Command("device 8255 80"), "");
  const std::string before = bench.StateJson();
  for (const Case& c : cases) {
    EXPECT_EQ(bench.Command(c.line), c.message) << c.line;
    EXPECT_EQ(bench.StateJson(), before) << c.line;
  }
}

TEST(Bench, TheBusIsActiveOnlyWithAChipOrAWiredLine) {
  Bench bench;
  EXPECT_FALSE(bench.bus().active());
  ASSERT_EQ(bench.Command("device 8253 84"), "");
  EXPECT_TRUE(bench.bus().active());
  ASSERT_EQ(bench.Command("wire 8253@84.OUT0 RST7.5"), "");
  ASSERT_EQ(bench.Command("remove 8253@84"), "");
  EXPECT_FALSE(bench.bus().active());
  EXPECT_EQ(bench.StateJson(), "{\"time\":0,\"chips\":{},\"wires\":[]}");
}

TEST(Bench, AFileReadBackGivesTheSameBench) {
  Bench bench;
  for (const char* line : {"device 8255 80", "device 8254 84 2000000", "wire leds 8255@80.A",
                           "wire switches 8255@80.B", "wire sevenseg 8255@80.A 8255@80.CL anode 3",
                           "wire adc 8255@80.A 8255@80.B 8255@80.PC0 8255@80.PC1 8255@80.PC7",
                           "wire keys 8255@80.CL 8255@80.CH", "wire 8254@84.OUT2 RST6.5",
                           "wire scope 8254@84.OUT2 SOD", "set switches 5A", "set knob 7 C4", "set key 3 2 1"})
    ASSERT_EQ(bench.Command(line), "") << line;
  const std::string file = bench.SaveJson();
  EXPECT_EQ(file,
            "{\"bench\":1,\"devices\":[{\"chip\":\"8255\",\"port\":\"80\"},{\"chip\":\"8254\",\"port\":\"84\",\"hz\":2000000}],"
            "\"wires\":[[\"leds\",\"8255@80.A\"],[\"switches\",\"8255@80.B\"],[\"sevenseg\",\"8255@80.A\",\"8255@80.CL\","
            "\"anode\",\"3\"],[\"adc\",\"8255@80.A\",\"8255@80.B\",\"8255@80.PC0\",\"8255@80.PC1\",\"8255@80.PC7\"],"
            "[\"keys\",\"8255@80.CL\",\"8255@80.CH\"],[\"8254@84.OUT2\",\"RST6.5\"],[\"scope\",\"8254@84.OUT2\",\"SOD\"]],"
            "\"inputs\":{\"switches\":\"5A\",\"knob7\":\"C4\",\"key32\":1}}");
  Bench copy;
  ASSERT_EQ(copy.Command("device 8255 40"), "");
  ASSERT_EQ(copy.LoadJson(file), "");
  EXPECT_EQ(copy.SaveJson(), file);
  EXPECT_EQ(copy.StateJson(), bench.StateJson());
}

TEST(Bench, ABadFileIsRefusedWholeAndLeavesTheBenchAsItWas) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"{\"bench\":1,", "the bench file is not JSON: a member without its name at character 12"},
      {"[1]", "the bench file is not a JSON object"},
      {"{\"devices\":[]}", "the bench file needs \"bench\":1"},
      {"{\"bench\":2}", "the bench file needs \"bench\":1"},
      {"{\"bench\":1,\"chips\":[]}", "the bench file has an unknown key \"chips\" (bench, devices, wires, inputs)"},
      {"{\"bench\":1,\"devices\":[{\"chip\":\"8255\"}]}", "a device is {\"chip\":\"8255\",\"port\":\"80\"} (and \"hz\" for a timer)"},
      {"{\"bench\":1,\"devices\":[{\"chip\":\"8255\",\"port\":\"18\"}]}", "ports 18h and 19h are the kit's display: no device there"},
      {"{\"bench\":1,\"wires\":[[\"leds\",\"8255@80.A\"]]}", "no chip 8255@80 on the bench"},
      {"{\"bench\":1,\"wires\":[\"leds\"]}", "a wire is a list of words, such as [\"leds\",\"8255@80.A\"]"},
      {"{\"bench\":1,\"inputs\":{\"knob0\":\"80\"}}", "no adc board on the bench (wire adc ... first)"},
  };
  Bench bench;
  ASSERT_EQ(bench.Command("device 8255 40"), "");
  ASSERT_EQ(bench.Command("wire leds 8255@40.A"), "");
  const std::string before = bench.SaveJson();
  for (const Case& c : cases) {
    EXPECT_EQ(bench.LoadJson(c.file), c.message) << c.file;
    EXPECT_EQ(bench.SaveJson(), before) << c.file;
  }
  EXPECT_EQ(bench.LoadFile("/nonexistent/lab.json"), "cannot read /nonexistent/lab.json");
}

TEST(Bench, UnwireAndRemoveTakeOffWhatTheyName) {
  Bench bench;
  for (const char* line : {"device 8255 80", "device 8253 84", "wire leds 8255@80.A", "wire buzzer 8253@84.OUT0",
                           "wire 8253@84.OUT0 RST7.5", "wire 8253@84.OUT1 8253@84.GATE2", "wire stepper 8255@80.CL"})
    ASSERT_EQ(bench.Command(line), "") << line;
  ASSERT_EQ(bench.Command("unwire RST7.5"), "");
  EXPECT_NE(bench.BoardJson("buzzer"), "");  // the buzzer stays on OUT0
  ASSERT_EQ(bench.Command("remove 8253@84"), "");
  EXPECT_EQ(bench.BoardJson("buzzer"), "");
  ASSERT_EQ(bench.Command("unwire leds"), "");
  EXPECT_EQ(bench.SaveJson(),
            "{\"bench\":1,\"devices\":[{\"chip\":\"8255\",\"port\":\"80\"}],\"wires\":[[\"stepper\",\"8255@80.CL\"]],"
            "\"inputs\":{}}");
  // A board wired again is rewired, its inputs kept.
  ASSERT_EQ(bench.Command("wire switches 8255@80.A"), "");
  ASSERT_EQ(bench.SetInput("switches", "81"), "");
  ASSERT_EQ(bench.Command("wire switches 8255@80.B"), "");
  EXPECT_EQ(bench.BoardJson("switches"), "\"81\"");
  ASSERT_EQ(bench.Command("clear"), "");
  EXPECT_TRUE(bench.empty());
}

TEST(Bench, ScopeTracesAreTheLevelsSinceATime) {
  Bench bench;
  ASSERT_EQ(bench.Command("device 8253 84 3072000"), "");
  ASSERT_EQ(bench.Command("wire scope 8253@84.OUT0"), "");
  lab::Bus& bus = bench.bus();
  bus.Out(0x87, 0x16);  // counter 0, low byte, mode 3
  bus.Out(0x84, 10);    // at time 10: loaded at 11, a period of 10
  bus.Elapse(40);
  EXPECT_EQ(bench.ScopeJson(20),
            "{\"time\":40,\"hz\":3072000,\"traces\":[{\"name\":\"8253@84.OUT0\",\"points\":[[20,0],[21,1],[26,0],[31,1],"
            "[36,0]]}]}");
}

}  // namespace

namespace {

// Random lines of the bench's own words, with the processor's port
// accesses and time between them: nothing breaks (the sanitizers watch the
// pins that wires and boards hold), and the bench saved and read back is
// the bench.
TEST(Bench, RandomLinesLeaveAWholeBench) {
  const char* const chips[] = {"8255@80", "8253@84", "8254@88", "8255@40"};
  const char* const pins[] = {"8255@80.A", "8255@80.B", "8255@80.C", "8255@80.CL", "8255@80.CH", "8255@80.PC0",
                              "8255@80.PC7", "8255@80.PA3", "8253@84.OUT0", "8253@84.OUT1", "8253@84.GATE0",
                              "8253@84.GATE2", "8254@88.OUT2", "8254@88.GATE1", "8255@40.B", "8255@40.PB1",
                              "RST7.5", "RST6.5", "RST5.5", "TRAP", "SID", "SOD"};
  const char* const boards[] = {"leds", "switches", "sevenseg", "traffic", "stepper", "dac", "adc", "keys", "buzzer", "scope"};
  std::mt19937 rng(16);
  auto pick = [&rng](const auto& list) { return std::string(list[rng() % std::size(list)]); };
  for (int round = 0; round < 20; ++round) {
    Bench bench;
    for (int i = 0; i < 300; ++i) {
      std::string line;
      switch (rng() % 9) {
        case 0: {
          const std::string c = pick(chips);
          line = "device " + c.substr(0, 4) + " " + c.substr(5);
          break;
        }
        case 1: line = "remove " + pick(chips); break;
        case 2: line = "wire " + pick(pins) + " " + pick(pins); break;
        case 3:
        case 4: {
          line = "wire " + pick(boards);
          for (unsigned k = rng() % 5; k > 0; --k) line += " " + pick(pins);
          break;
        }
        case 5: line = "unwire " + (rng() % 2 ? pick(boards) : pick(pins)); break;
        case 6: line = "set switches " + lab::Hex2(rng() % 256); break;
        case 7: line = rng() % 10 == 0 ? "reset" : "set key " + std::to_string(rng() % 4) + " " + std::to_string(rng() % 4) + " 1"; break;
        default: {
          lab::Bus& bus = bench.bus();
          const int port = static_cast<int>(0x80 + rng() % 12);
          if (bus.Claims(port)) {
            if (rng() % 2) {
              bus.Out(port, static_cast<uint8_t>(rng()));
            } else {
              bus.In(port);
            }
          }
          bus.Elapse(static_cast<int>(rng() % 5000));
          break;
        }
      }
      if (!line.empty()) bench.Command(line);
    }
    const std::string file = bench.SaveJson();
    Bench copy;
    ASSERT_EQ(copy.LoadJson(file), "") << file;
    EXPECT_EQ(copy.SaveJson(), file);
  }
}

}  // namespace

namespace {

// A chip's output wired to one of its own inputs: counter 0's OUT gates
// counter 1, and the 8255's PC0 strobes its own port A in mode 1.
TEST(Bench, AChipHearsItsOwnOutputs) {
  Bench bench;
  ASSERT_EQ(bench.Command("device 8253 84 3072000"), "");
  ASSERT_EQ(bench.Command("wire 8253@84.OUT0 8253@84.GATE1"), "");
  lab::Bus& bus = bench.bus();
  bus.Out(0x87, 0x10);  // counter 0: mode 0, OUT low until its count ends
  bus.Out(0x84, 20);
  bus.Out(0x87, 0x50);  // counter 1: mode 0, held while its GATE (OUT0) is low
  bus.Out(0x85, 50);
  // Each access falls at T 10 after the time elapsed: both counts were
  // written at T 10 and loaded at 11; counter 0 reaches 0 at 31.
  bus.Elapse(10);
  bus.Out(0x87, 0x40);  // latch counter 1 at T 20: still held
  EXPECT_EQ(bus.In(0x85), 50);
  bus.Elapse(40);
  bus.Out(0x87, 0x40);  // at T 60: counting since 32
  EXPECT_EQ(bus.In(0x85), 50 - (60 - 31));

  ASSERT_EQ(bench.Command("device 8255 80"), "");
  ASSERT_EQ(bench.Command("wire 8255@80.PC0 8255@80.PC4"), "");
  ASSERT_EQ(bench.Command("wire switches 8255@80.A"), "");
  ASSERT_EQ(bench.SetInput("switches", "6D"), "");
  bus.Out(0x83, 0xB0);  // A mode 1 input; PC0-2 outputs: PC0 is STB
  bus.Out(0x83, 0x01);  // PC0 high: STB idle
  bus.Out(0x83, 0x00);  // PC0 low: strobed
  bus.Out(0x83, 0x01);
  EXPECT_EQ(bus.In(0x82) & 0x20, 0x20);  // IBF
  ASSERT_EQ(bench.SetInput("switches", "00"), "");
  EXPECT_EQ(bus.In(0x80), 0x6D);
}

}  // namespace

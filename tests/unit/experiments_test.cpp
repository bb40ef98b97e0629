// The page's interfacing experiments (web/examples/io-*.asm), each run
// headless on the bench its entry in the menu's index sets up, on the exact 8085 at its
// real speed: the boards show what the program's comments promise, at the
// times its delays count out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/kit_memory.h"
#include "kit_fixture.h"
#include "lab/bench.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = KIT85_EXAMPLES_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The bench an experiment's entry in the menu's index holds (its object,
// which holds no braces in its strings).
std::string BenchOf(const std::string& name) {
  const std::string index = ReadFile(kExamples / "index.json");
  const std::size_t entry = index.find("\"" + name + ".asm\"");
  const std::size_t open = entry == std::string::npos ? entry : index.find('{', index.find("\"bench\":", entry));
  if (open == std::string::npos) return "";
  int depth = 0;
  for (std::size_t i = open; i < index.size(); ++i) {
    depth += index[i] == '{' ? 1 : index[i] == '}' ? -1 : 0;
    if (depth == 0) return index.substr(open, i + 1 - open);
  }
  return "";
}

// A kit with the experiment in memory and its bench set up, running.
struct Experiment {
  Kit kit;
  lab::Bench& bench;

  explicit Experiment(const std::string& name) : bench(*kit.app->main()->bench) {
    kit.cpu().SetModel(CpuModel::kIntel8085);
    EXPECT_TRUE(kit.cpu().SetSpeed("real"));
    const asm85::Assembly a = asm85::Assemble(ReadFile(kExamples / (name + ".asm")), CpuModel::kIntel8085);
    EXPECT_TRUE(a.ok()) << name;
    asm85::StoreBytes(kit.dat(), a.segments);
    EXPECT_EQ(bench.LoadJson(BenchOf(name)), "") << name;
    kit.Run("2000");
  }

  // The board's value, as the `bench` object shows it (JSON text).
  std::string At(double seconds, const std::string& board) {
    kit.RunUntil(seconds);
    EXPECT_TRUE(kit.cpu().RunExecute) << "the program stopped";
    return bench.BoardJson(board);
  }
};

struct Sight {
  double seconds;
  const char* board;
  const char* shows;  // the board's JSON, or a part of it
};

struct Case {
  const char* name;
  std::vector<Sight> sights;
};

class ExperimentRun : public ::testing::TestWithParam<Case> {};

TEST_P(ExperimentRun, ShowsOnItsBoardsWhatItsCommentsSay) {
  const Case& c = GetParam();
  Experiment e(c.name);
  for (const Sight& s : c.sights) {
    const std::string got = e.At(s.seconds, s.board);
    EXPECT_NE(got.find(s.shows), std::string::npos) << c.name << " at " << s.seconds << " s: " << s.board << " is " << got
                                                    << ", not " << s.shows;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Experiments, ExperimentRun,
    ::testing::Values(
        // The switches' byte from the bench file, copied to the LEDs.
        Case{"io-switches", {{0.1, "leds", "\"A5\""}}},
        // A step every 0.15 s: LED 0, then LED 1, ... LED 7 after 1.05 s.
        Case{"io-running", {{0.05, "leds", "\"01\""}, {0.2, "leds", "\"02\""}, {0.5, "leds", "\"08\""}, {1.1, "leds", "\"80\""}, {1.25, "leds", "\"01\""}}},
        // Ten counts a second: 0003 at 0.35 s, 0012 at 1.25 s.
        Case{"io-counter", {{0.35, "sevenseg", "\"digits\":[\"4F\",\"3F\",\"3F\",\"3F\"]"},
                            {1.25, "sevenseg", "\"digits\":[\"5B\",\"06\",\"3F\",\"3F\"]"}}},
        // Green for 4 s, amber for 1.5 s, then the other road.
        Case{"io-traffic", {{1.0, "traffic", "\"N\":\"G\",\"E\":\"RW\",\"S\":\"G\",\"W\":\"RW\""},
                            {4.5, "traffic", "\"N\":\"A\",\"E\":\"R\",\"S\":\"A\",\"W\":\"R\""},
                            {6.0, "traffic", "\"N\":\"RW\",\"E\":\"G\",\"S\":\"RW\",\"W\":\"G\""},
                            {10.0, "traffic", "\"N\":\"R\",\"E\":\"A\""},
                            {11.5, "traffic", "\"N\":\"G\""}}},
        // 200 full steps forward in 2 s (a whole turn), at rest, then back;
        // a full step's rotor sits between two poles (AB at 0.9 degrees).
        Case{"io-stepper", {{2.2, "stepper", "\"steps\":200,\"angle\":0.9}"},
                            {4.8, "stepper", "\"steps\":0,\"angle\":0.9}"}}},
        Case{"io-dac-sawtooth", {{1.0, "dac", "\"samples\":12"}}},
        // The knob's level, converted, on the LEDs.
        Case{"io-adc", {{0.1, "leds", "\"9C\""}}},
        // The scale's first notes: C5 (1536000 / 2937) for 0.3 s, then D5.
        Case{"io-tone", {{0.2, "buzzer", "\"hz\":52"}, {0.5, "buzzer", "\"hz\":58"}}},
        // The clock: 00.02 after 2.5 s (the point on digit 2).
        Case{"io-clock", {{2.5, "sevenseg", "\"digits\":[\"5B\",\"3F\",\"BF\",\"3F\"]"}}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& ch : name) if (ch == '-') ch = '_';
      return name;
    });

// The DAC's waves: the values it is given, and how many a second.
TEST(Experiments, TheDacWavesTakeTheirLevels) {
  for (const char* name : {"io-dac-square", "io-dac-triangle", "io-dac-sine"}) {
    SCOPED_TRACE(name);
    Experiment e(name);
    const std::string dac = e.At(1.0, "dac");
    EXPECT_NE(dac.find("\"samples\":"), std::string::npos) << dac;
    const long samples = std::strtol(dac.c_str() + dac.find("\"samples\":") + 10, nullptr, 10);
    EXPECT_GT(samples, 1000) << dac;
  }
}

}  // namespace

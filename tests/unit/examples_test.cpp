// The page's example programs (web/examples): each one is listed in the
// menu's index, assembles without an error for the kit (an interfacing
// experiment for the exact 8085), and does on the kit what its comments
// say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/kit_memory.h"
#include "kit_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = KIT85_EXAMPLES_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Assembles an example into a fresh kit through the cells' own writes and
// returns the assembly.
asm85::Assembly LoadInto(Kit& kit, const std::string& file) {
  asm85::Assembly a = asm85::Assemble(ReadFile(kExamples / file), CpuModel::kKit);
  asm85::StoreBytes(kit.dat(), a.segments);
  return a;
}

TEST(Examples, EveryExampleIsInTheMenuAndAssemblesWithoutAnError) {
  const std::string index = ReadFile(kExamples / "index.json");
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".asm") files.insert(entry.path().filename().string());
  }
  ASSERT_GE(files.size(), 8u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::size_t at = index.find("\"" + file + "\"");
    EXPECT_NE(at, std::string::npos) << "not in index.json";
    // An interfacing experiment is written for the exact 8085, as its entry says.
    const std::string entry = at == std::string::npos ? "" : index.substr(at, index.find('}', at) - at);
    const CpuModel model = entry.find("\"model\": \"8085\"") != std::string::npos ? CpuModel::kIntel8085 : CpuModel::kKit;
    const asm85::Assembly a = asm85::Assemble(ReadFile(kExamples / file), model);
    for (const asm85::Diagnostic& e : a.errors) ADD_FAILURE() << file << ":" << e.line << ":" << e.col << ": " << e.message;
    EXPECT_GT(a.ByteCount(), 0u);
  }
  // And every file the index names is there.
  for (std::size_t at = index.find("\"file\""); at != std::string::npos; at = index.find("\"file\"", at + 1)) {
    const std::size_t open = index.find('"', index.find(':', at) + 1);
    const std::string name = index.substr(open + 1, index.find('"', open + 1) - open - 1);
    EXPECT_EQ(files.count(name), 1u) << name;
  }
}

// What each example leaves in memory after its run to HLT.
struct Outcome {
  const char* file;
  int address;
  std::vector<const char*> bytes;
};

class ExampleRun : public ::testing::TestWithParam<Outcome> {};

TEST_P(ExampleRun, LeavesItsResultInMemory) {
  const Outcome& o = GetParam();
  Kit kit;
  const asm85::Assembly a = LoadInto(kit, o.file);
  ASSERT_TRUE(a.ok());
  kit.Run("2000");
  kit.Finish(2000);
  EXPECT_FALSE(kit.cpu().RunExecute) << "still running";
  EXPECT_EQ(kit.display().MemDisp, "E   ") << "did not halt";
  for (std::size_t i = 0; i < o.bytes.size(); ++i) {
    EXPECT_EQ(kit.Load(o.address + static_cast<int>(i)), o.bytes[i]) << "at " << std::hex << o.address + i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleRun,
    ::testing::Values(Outcome{"add8.asm", 0x2052, {"21", "01"}},
                      Outcome{"add16.asm", 0x2054, {"01", "BE", "00"}},
                      Outcome{"blockmove.asm", 0x2070, {"11", "22", "33", "44", "55", "66", "77", "88", "99", "AA"}},
                      Outcome{"largest.asm", 0x2060, {"FE"}},
                      Outcome{"sort.asm", 0x2051, {"03", "12", "12", "45", "88", "F0"}},
                      Outcome{"multiply.asm", 0x2052, {"B4", "00"}}),
    [](const ::testing::TestParamInfo<Outcome>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(Examples, DelayCountsDownOneCountASecond) {
  Kit kit;
  ASSERT_TRUE(LoadInto(kit, "delay.asm").ok());
  kit.Run("2000");
  const double t0 = kit.Now();
  kit.Frames(2);
  const auto a = [&] { return Hexconverter::Tointeger(kit.cpu().A); };
  EXPECT_EQ(a(), 5);
  kit.RunUntil(t0 + 2.5);
  EXPECT_EQ(a(), 3);
  EXPECT_TRUE(kit.cpu().RunExecute);
  kit.Finish(1000);
  EXPECT_EQ(a(), 0);
  EXPECT_EQ(kit.display().MemDisp, "E   ");
  EXPECT_GE(kit.Now() - t0, 5.0);
}

// The counted delay loop, on the exact 8085 at its real speed: B counts
// down a count a second, by T-states, and the run ends after nine seconds.
TEST(Examples, CountedDelayCountsDownOneCountASecondAtTheRealSpeed) {
  Kit kit;
  kit.cpu().SetModel(CpuModel::kIntel8085, false);
  ASSERT_TRUE(kit.cpu().SetSpeed("real", false));
  const asm85::Assembly a = asm85::Assemble(ReadFile(kExamples / "delay-counted.asm"), CpuModel::kIntel8085);
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a.warnings.empty());
  asm85::StoreBytes(kit.dat(), a.segments);
  kit.Run("2000");
  const double t0 = kit.Now();
  const auto b = [&] { return Hexconverter::Tointeger(kit.cpu().B); };
  kit.RunUntil(t0 + 0.5);
  EXPECT_EQ(b(), 9);
  kit.RunUntil(t0 + 3.5);
  EXPECT_EQ(b(), 6);
  EXPECT_TRUE(kit.cpu().RunExecute);
  kit.Finish(2000);
  EXPECT_EQ(b(), 0);
  EXPECT_NEAR(kit.Now() - t0, 9.0, 0.1);
  EXPECT_EQ(kit.cpu().cycles, 27648801);
}

TEST(Examples, BcdCounterCountsInDecimalInARunAndShowsTheCountWhenStepped) {
  Kit kit;
  ASSERT_TRUE(LoadInto(kit, "bcdcount.asm").ok());
  // A run: register B goes 00, 01, ... 09, 10, 11 in BCD, about two counts
  // a second.
  kit.Run("2000");
  std::vector<int32_t> counts;
  const double t0 = kit.Now();
  while (counts.size() < 12 && kit.Now() - t0 < 10) {
    kit.Frames();
    const int32_t b = Hexconverter::Tointeger(kit.cpu().B);
    if (counts.empty() || counts.back() != b) counts.push_back(b);
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10, 0x11}));
  EXPECT_GT(kit.Now() - t0, 11 * 0.5);
  EXPECT_LT(kit.Now() - t0, 11 * 0.7);
  kit.Press("StopExecution");

  // Single stepping: after the kit's JOCK ER the data digits show 00, then
  // 01, drawn through the ports in the segment font.
  const std::string seg = Display::SegmentTable();
  const int patterns[10] = {0x02, 0x9E, 0x24, 0x0C, 0x98, 0x48, 0x40, 0x1E, 0x00, 0x08};
  auto shown = [&](int n) { return std::string{seg[patterns[n / 10] >> 1], seg[patterns[n % 10] >> 1]}; };
  kit.Press("Reset");
  kit.Keys("2000");
  kit.Press("SingleStepGo");
  std::vector<std::string> seen;
  for (int step = 0; step < 200 && seen.size() < 3; ++step) {
    kit.Press("snglnext");
    const std::string d = kit.display().DatDisp;
    if (d.find(' ') == std::string::npos && (seen.empty() || seen.back() != d)) seen.push_back(d);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ER", shown(0), shown(1)}));
}

}  // namespace

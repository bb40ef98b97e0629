// The grader: task files and their errors by line, the outcomes a class
// produces (right, wrong, never stops, does not assemble, writes outside,
// assumes zeroed registers), both models' stops and errors, and the
// command line's determinism over threads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "asm/limits.h"
#include "grade/report.h"
#include "grade/runner.h"
#include "grade/self_check.h"
#include "grade/task.h"
#include "grade_toml.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kExamples = std::string(KIT85_SOURCE_DIR) + "/examples/grading/";
const std::string kFixtures = std::string(KIT85_FIXTURES) + "/grade/";

grade::Task TaskOf(const std::string& toml) {
  grade::TaskRead r = cli::ReadTaskToml(toml, "t.toml");
  EXPECT_TRUE(r.ok()) << r.error.line << ": " << r.error.message;
  return r.ok() ? *r.task : grade::Task{};
}

grade::SubmissionResult Grade(const grade::Task& task, const std::string& source, const std::string& name = "s.asm",
                              uint64_t seed = 1) {
  return grade::GradeSubmission(task, name, source, seed);
}

std::string Failure(const grade::CaseResult& r) {
  std::string s = r.reason;
  for (const grade::Difference& d : r.diffs) s += "|" + d.what + ": expected " + d.expected + ", found " + d.found;
  return s;
}

TEST(GradeTaskFile, ErrorsNameTheirLine) {
  const std::string head = "format = 1\n[task]\nentry = \"2000H\"\n";  // lines 1-3
  struct Row {
    std::string body;
    int line;
    std::string message;
  } rows[] = {
      {"[[case]]\nmem = { \"2050H\" = \"12 3G\" }\nexpect = { regs = { A = \"00\" } }\n", 5, "'12 3G' is not a list of bytes"},
      {"[[case]]\nname = \"x\"\ncolour = \"red\"\nexpect = { regs = { A = \"00\" } }\n", 6, "unknown key 'colour' in a case"},
      {"[[case]]\nname = \"a\"\nexpect = { regs = { A = \"1\" } }\n\n[[case]]\nname = \"nothing\"\npoints = 2\n", 8,
       "case 'nothing' expects nothing"},
      {"[[case]]\nexpect = { regs = { A = \"100\" } }\n", 5, "expect.regs A: '100' is not a byte"},
      {"[[case]]\nexpect = { regs = { SP = \"3000H\" } }\n", 5, "the kit's model has no SP"},
      {"[[case]]\nexpect = { mem = { \"FFFFH\" = \"01 02\" } }\n", 5, "runs past FFFFH"},
      {"[[case]]\nexpect = { steps = \"about 5\" }\n", 5, "is not a count"},
      {"[[case]]\nname = \"unterminated\nexpect = { regs = { A = \"00\" } }\n", 5, ""},
      {"[[case]]\ninputs = { switches = \"0F\" }\nexpect = { regs = { A = \"0F\" } }\n", 4, "but the task has no bench"},
  };
  for (const Row& row : rows) {
    const grade::TaskRead r = cli::ReadTaskToml(head + row.body, "t.toml");
    ASSERT_FALSE(r.ok()) << row.body;
    EXPECT_EQ(r.error.line, row.line) << row.body << r.error.message;
    EXPECT_NE(r.error.message.find(row.message), std::string::npos) << r.error.message;
  }
  struct TaskRow {
    std::string text;
    int line;
    std::string message;
  } tasks[] = {
      {"format = 1\n[task]\nstop = [\"HLT\", \"RST 9\"]\n[[case]]\nexpect = { regs = { A = \"0\" } }\n", 3, "unknown stop 'RST 9'"},
      {"format = 2\n[task]\n[[case]]\nexpect = { regs = { A = \"0\" } }\n", 1, "format must be 1"},
      {"format = 1\n[task]\nmax_steps = 0\n[[case]]\nexpect = { regs = { A = \"0\" } }\n", 3, "max_steps must be from 1"},
      {"format = 1\n[task]\nmodel = \"z80\"\n[[case]]\nexpect = { regs = { A = \"0\" } }\n", 3, "model must be"},
      {"format = 1\n[task]\n", 1, "no [[case]]"},
      {"format = 1\n[task]\nmodel = \"8085\"\nstop = [\"RET\"]\nfill = \"random\"\n[[case]]\nname = \"r\"\n"
       "expect = { regs = { A = \"0\" } }\n",
       6, "ends at RET but sets no SP"},
  };
  for (const TaskRow& row : tasks) {
    const grade::TaskRead r = cli::ReadTaskToml(row.text, "t.toml");
    ASSERT_FALSE(r.ok()) << row.text;
    EXPECT_EQ(r.error.line, row.line) << row.text << r.error.message;
    EXPECT_NE(r.error.message.find(row.message), std::string::npos) << r.error.message;
  }
}

TEST(GradeTaskFile, ReadsTheForms) {
  const grade::Task t = TaskOf(Slurp(kExamples + "add8.toml"));
  EXPECT_EQ(t.id, "add8");
  EXPECT_EQ(t.model, CpuModel::kIntel8085);
  EXPECT_EQ(t.stops, grade::kStopHlt);
  EXPECT_EQ(t.fill, grade::Fill::kRandom);
  ASSERT_EQ(t.writes.size(), 1u);
  EXPECT_EQ(t.writes[0].from, 0x2052);
  EXPECT_EQ(t.writes[0].to, 0x2053);
  ASSERT_EQ(t.cases.size(), 3u);
  EXPECT_EQ(t.MaxScore(), 5);
  EXPECT_TRUE(t.cases[2].hidden);
  EXPECT_EQ(t.ShownName(2), "hidden case 1");
  EXPECT_EQ(t.cases[1].expect.regs.size(), 1u);

  struct Count {
    const char* text;
    int64_t found;
    bool holds;
  } counts[] = {{"<= 500", 500, true}, {"<= 500", 501, false}, {"< 10", 10, false}, {"> 3", 4, true},
                {">= 3", 2, false},   {"42", 42, true},       {"= 42", 41, false}, {"3072000 +- 1%", 3100000, true},
                {"3072000 +- 1%", 3110000, false}, {"100 +- 5", 95, true}, {"100 +- 5", 94, false},
                {"100 +- 0.5%", 100, true}};
  for (const Count& c : counts) {
    grade::CountCheck check;
    ASSERT_TRUE(grade::ParseCountCheck(c.text, check)) << c.text;
    EXPECT_EQ(check.Holds(c.found), c.holds) << c.text << " with " << c.found;
  }
  grade::CountCheck check;
  EXPECT_FALSE(grade::ParseCountCheck("<= 5 +- 1", check));
  EXPECT_FALSE(grade::ParseCountCheck("", check));
}

// The example task against the programs a class hands in.
TEST(GradeOutcomes, OneTaskEveryOutcome) {
  const grade::Task task = TaskOf(Slurp(kExamples + "add8.toml"));
  struct Row {
    std::string file;
    double score;
    std::string failure;  // of the first failing visible case; "" when none fails
  } rows[] = {
      {kExamples + "add8-right.asm", 5, ""},
      {kFixtures + "add8-right.hex", 5, ""},
      {kExamples + "add8-wrong.asm", 1, "|memory 2052H..2053H: expected 21 01, found 21 00"},
      {kFixtures + "never-stops.asm", 0, "did not stop within 10000 steps (looping at 2003H..2004H)"},
      {kFixtures + "writes-outside.asm", 0,
       "wrote 2060H (at 2008H), outside the cells it may write (2052H..2053H)"},
      {kFixtures + "assumes-zero.asm", 0, "|memory 2052H..2053H: expected 46 00, found 46 "},
  };
  for (const Row& row : rows) {
    const grade::SubmissionResult s = Grade(task, Slurp(row.file), row.file);
    ASSERT_TRUE(s.loaded) << row.file;
    EXPECT_EQ(s.score, row.score) << row.file;
    std::string failure;
    for (std::size_t i = 0; i < s.cases.size() && failure.empty(); ++i)
      if (!s.cases[i].passed && !task.cases[i].hidden) failure = Failure(s.cases[i]);
    EXPECT_EQ(failure.substr(0, row.failure.size()), row.failure) << row.file;
  }
  const grade::SubmissionResult typo = Grade(task, Slurp(kFixtures + "typo.asm"));
  EXPECT_FALSE(typo.loaded);
  EXPECT_EQ(typo.score, 0);
  ASSERT_EQ(typo.errors.size(), 2u);
  EXPECT_EQ(typo.errors[0].substr(0, 30), "3:9: unknown mnemonic MOVE: ex");

  // Only the noise catches the program that counts on B = 00: with zero
  // fill it passes, and another seed gives other noise.
  grade::Task zero = task;
  zero.fill = grade::Fill::kZero;
  EXPECT_EQ(Grade(zero, Slurp(kFixtures + "assumes-zero.asm")).score, 5);
  const std::string seed1 = Failure(Grade(task, Slurp(kFixtures + "assumes-zero.asm"), "s.asm", 1).cases[0]);
  const std::string seed2 = Failure(Grade(task, Slurp(kFixtures + "assumes-zero.asm"), "s.asm", 2).cases[0]);
  EXPECT_NE(seed1, seed2);
  EXPECT_EQ(seed1, Failure(Grade(task, Slurp(kFixtures + "assumes-zero.asm"), "s.asm", 1).cases[0]));
}

TEST(GradeOutcomes, StopsAndTheKitsErrors) {
  struct Row {
    const char* model;
    const char* stop;
    std::string source;
    std::string failure;  // "" for a pass
  } rows[] = {
      // The kit's model: its RST n goes to 2000H + 8n; a stop is caught before.
      {"kit", "RST 1", "ORG 2000H\nMVI A,5\nRST 1\n", ""},
      {"kit", "HLT", "ORG 2000H\nMVI A,5\nDB 10H\n", "the kit stopped with error 03 at 2002H: 10 is no instruction"},
      {"kit", "HLT", "ORG 2000H\nMVI A,5\nRET\n", "the kit stopped with error 06 at 2002H: a return"},
      {"kit", "RET", "ORG 2000H\nMVI A,5\nRET\n", ""},
      {"kit", "RET", "ORG 2000H\nMVI A,5\nCALL SUBR\nRET\nSUBR: RET\n", ""},
      {"kit", "RET", "ORG 2000H\nMVI A,5\nHLT\n", "halted at 2002H; a program of this task ends with RET"},
      {"kit", "HLT", "ORG 2000H\nPAUSE 0FFH\nMVI A,5\nHLT\n", ""},
      {"kit", "HLT", "ORG 2000H\nJMP 0FFFEH\nORG 0FFFEH\nMVI A,5\n", "the kit stopped with error 00"},
      {"8085", "RST 5", "ORG 2000H\nLXI SP,3000H\nMVI A,5\nRST 5\n", ""},
      {"8085", "RET", "ORG 2000H\nMVI A,5\nCALL SUBR\nRET\nSUBR: PUSH B\nPOP B\nRET\n", ""},
      {"8085", "HLT", "ORG 2000H\nMVI A,4\nHLT\n", "|register A: expected 05, found 04"},
  };
  for (const Row& row : rows) {
    const std::string toml = std::string("format = 1\n[task]\nmodel = \"") + row.model + "\"\nstop = [\"" + row.stop +
                             "\"]\nmax_steps = 1000\n[[case]]\n" +
                             (std::string(row.model) == "8085" ? "regs = { SP = \"3000H\" }\n" : "") +
                             "expect = { regs = { A = \"05\" } }\n";
    const grade::Task task = TaskOf(toml);
    const grade::SubmissionResult s = Grade(task, row.source);
    ASSERT_TRUE(s.loaded) << row.source << (s.errors.empty() ? "" : s.errors[0]);
    const std::string failure = Failure(s.cases[0]);
    EXPECT_EQ(failure.substr(0, row.failure.size()), row.failure) << row.model << " " << row.source;
    EXPECT_EQ(s.cases[0].passed, row.failure.empty()) << row.model << " " << row.source << failure;
  }
}

TEST(GradeOutcomes, PortsRegistersFlagsAndCounts) {
  for (const char* model : {"kit", "8085"}) {
    const grade::Task task = TaskOf(std::string("format = 1\n[task]\nmodel = \"") + model +
                                    "\"\n[[case]]\nports = { \"01H\" = \"5A\" }\nregs = { B = \"03\", CY = 1 }\n"
                                    "expect = { out = { \"80H\" = \"5A 5B 5C\" }, regs = { A = \"5C\", HL = \"1234H\" },"
                                    " flags = { Z = 1 }, steps = \"<= 16\", tstates = \"> 0\" }\n");
    const std::string loop = "ORG 2000H\nLXI H,1234H\nIN 01H\nNEXT: OUT 80H\nDCR B\nJZ DONE\nINR A\nJMP NEXT\nDONE: HLT\n";
    const grade::SubmissionResult s = Grade(task, loop);
    ASSERT_TRUE(s.loaded);
    EXPECT_TRUE(s.cases[0].passed) << model << " " << Failure(s.cases[0]);
    EXPECT_EQ(s.cases[0].steps, 16) << model;
    // One output too many, and too many steps.
    const std::string more = "ORG 2000H\nLXI H,1234H\nIN 01H\nOUT 80H\nNEXT: OUT 80H\nDCR B\nJZ DONE\nINR A\nJMP NEXT\nDONE: HLT\n";
    const grade::SubmissionResult m = Grade(task, more);
    EXPECT_EQ(Failure(m.cases[0]),
              "|port 80H output: expected 5A 5B 5C, found 5A 5A 5B 5C|steps: expected <= 16, found 17")
        << model;
  }
}

TEST(GradeReports, HiddenCasesShowOnlyPassOrFail) {
  const grade::Task task = TaskOf(Slurp(kExamples + "add8.toml"));
  std::vector<grade::SubmissionResult> results = {
      Grade(task, Slurp(kExamples + "add8-wrong.asm"), "wrong.asm"),
      Grade(task, Slurp(kFixtures + "never-stops.asm"), "loops.asm")};
  ASSERT_FALSE(results[0].cases[2].passed);
  for (grade::Format f : {grade::Format::kText, grade::Format::kTap, grade::Format::kJunit, grade::Format::kGradescope,
                          grade::Format::kCsv, grade::Format::kHtml}) {
    const std::string report = grade::Report(f, task, results, {});
    for (const char* secret : {"C8 64", "2C 01", "2C 00", "C8 + 64"})
      EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in\n" << report;
    EXPECT_NE(report.find("hidden case 1"), std::string::npos);
  }
}

TEST(GradeReports, SubmissionTextIsEscaped) {
  const grade::Task task = TaskOf(Slurp(kExamples + "add8.toml"));
  const std::vector<grade::SubmissionResult> results = {
      Grade(task, "\tORG 2000H\n\tHLT\n", "<b>&\x1b[2J\"x\",=1.asm")};
  const std::string html = grade::Report(grade::Format::kHtml, task, results, {});
  EXPECT_NE(html.find("&lt;b&gt;&amp;?[2J&quot;x&quot;,=1.asm"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  const std::string text = grade::Report(grade::Format::kText, task, results, {});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  const std::string csv = grade::Report(grade::Format::kCsv, task, results, {});
  EXPECT_NE(csv.find("\r\n\"<b>&?[2J\"\"x\"\",=1.asm\","), std::string::npos) << csv;
  const std::vector<grade::SubmissionResult> formula = {Grade(task, "\tHLT\n", "=cmd.asm")};
  EXPECT_NE(grade::Report(grade::Format::kCsv, task, formula, {}).find("\r\n'=cmd.asm,"), std::string::npos);
  EXPECT_EQ(grade::JsonString("a\"\\\n\x01<\xff"), "\"a\\\"\\\\\\n\\u0001\\u003c\xEF\xBF\xBD\"");
}

// A bench in the task: an 8255 with the switches on port B and the lamps
// on port A; the program shows the switches inverted.
const char kBenchTask[] =
    "format = 1\n"
    "[task]\n"
    "model = \"MODEL\"\n"
    "[task.bench]\n"
    "bench = 1\n"
    "devices = [{ chip = \"8255\", port = \"80\" }]\n"
    "wires = [[\"leds\", \"8255@80.A\"], [\"switches\", \"8255@80.B\"]]\n"
    "[[case]]\n"
    "inputs = { switches = \"0F\" }\n"
    "expect = { bench = { leds = \"F0\" } }\n"
    "[[case]]\n"
    "inputs = { switches = \"A5\" }\n"
    "expect = { bench = { leds = \"5a\", switches = \"A5\" } }\n";

std::string WithModel(std::string text, const std::string& model) {
  text.replace(text.find("MODEL"), 5, model);
  return text;
}

TEST(GradeBench, BoardInputsAndBoardsAtTheStop) {
  const std::string inverts = "ORG 2000H\nMVI A,82H\nOUT 83H\nIN 81H\nCMA\nOUT 80H\nHLT\n";
  const std::string copies = "ORG 2000H\nMVI A,82H\nOUT 83H\nIN 81H\nOUT 80H\nHLT\n";
  for (const char* model : {"kit", "8085"}) {
    const grade::Task task = TaskOf(WithModel(kBenchTask, model));
    const grade::SubmissionResult right = Grade(task, inverts);
    EXPECT_EQ(right.score, 2) << model << " " << Failure(right.cases[0]) << Failure(right.cases[1]);
    const grade::SubmissionResult wrong = Grade(task, copies);
    EXPECT_EQ(Failure(wrong.cases[0]), "|board leds: expected \"F0\", found \"0F\"") << model;
  }
  struct Row {
    std::string from, to;
    int line;
    std::string message;
  } rows[] = {
      {"switches = \"0F\" }\nexpect = { bench = { leds", "switches = \"0F\" }\nexpect = { bench = { dac", 8,
       "case 'case 1': expect.bench: no board 'dac' on the task's bench"},
      {"inputs = { switches = \"0F\" }", "inputs = { knob9 = \"0F\" }", 8, "case 'case 1': inputs: "},
      {"chip = \"8255\"", "chip = \"8259\"", 4, "bench: "},
  };
  for (const Row& row : rows) {
    std::string text = WithModel(kBenchTask, "8085");
    text.replace(text.find(row.from), row.from.size(), row.to);
    const grade::TaskRead r = cli::ReadTaskToml(text, "t.toml");
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error.line, row.line) << r.error.message;
    EXPECT_EQ(r.error.message.substr(0, row.message.size()), row.message);
  }
}

// The page's check: the task as the JSON of its TOML, visible cases only.
TEST(GradeSelfCheck, VisibleCasesRunHiddenOnlyCounted) {
  const std::string task =
      R"({"format":1,"task":{"id":"t","model":"8085"},"case":[)"
      R"({"name":"five","regs":{"B":"05"},"expect":{"regs":{"A":"05"}}},)"
      R"({"name":"six","points":2,"regs":{"B":"06"},"expect":{"regs":{"A":"06"}}},)"
      R"({"name":"secret 77","hidden":true,"regs":{"B":"77"},"expect":{"regs":{"A":"77"}}}]})";
  EXPECT_EQ(grade::SelfCheckJson(task, "\tORG 2000H\n\tMOV A,B\n\tHLT\n"),
            R"({"task":{"id":"t","title":"","model":"8085"},"loaded":true,"errors":[],"cases":[)"
            R"({"name":"five","points":1,"passed":true,"reason":"","diffs":[]},)"
            R"({"name":"six","points":2,"passed":true,"reason":"","diffs":[]}],"hidden":1,"score":3,"max":3})");
  EXPECT_EQ(grade::SelfCheckJson(task, "\tORG 2000H\n\tMVI A,5\n\tHLT\n"),
            R"({"task":{"id":"t","title":"","model":"8085"},"loaded":true,"errors":[],"cases":[)"
            R"({"name":"five","points":1,"passed":true,"reason":"","diffs":[]},)"
            R"({"name":"six","points":2,"passed":false,"reason":"","diffs":[{"what":"register A","expected":"06","found":"05"}]}],)"
            R"("hidden":1,"score":1,"max":3})");
  const std::string typo = grade::SelfCheckJson(task, "\tMOVE A,B\n");
  EXPECT_NE(typo.find(R"("loaded":false,"errors":["1:2: unknown mnemonic MOVE)"), std::string::npos) << typo;
  EXPECT_EQ(grade::SelfCheckJson(R"({"format":1,"task":{},"case":[{"name":"x"}]})", ""),
            R"({"error":"case 'x' expects nothing: give it an expect table"})");
  EXPECT_EQ(grade::SelfCheckJson("{", "").substr(0, 38), R"({"error":"the task could not be read: )");
  EXPECT_EQ(grade::SelfCheckJson(R"({"format":1,"task":{"bench":"lab.json"},"case":[{"expect":{"regs":{"A":"0"}}}]})", ""),
            R"({"error":"the task's bench is a file of its own (lab.json), which the page cannot open: the task file )"
            R"(can hold it as a [task.bench] table"})");
}

class GradeCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit85-grade-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  struct Result {
    int code;
    std::string out, err;
  };
  Result Kit(const std::string& args) {
    const std::string cmd = "cd " + dir.string() + " && " + KIT85_BINARY + " " + args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp((dir / "out.txt").string()),
            Slurp((dir / "err.txt").string())};
  }
  fs::path dir;
};

TEST_F(GradeCommand, SameReportWhateverTheThreads) {
  std::string files = kExamples + "add8-right.asm " + kExamples + "add8-wrong.asm";
  for (const char* f : {"never-stops.asm", "typo.asm", "writes-outside.asm", "assumes-zero.asm", "add8-right.hex"})
    files += " " + kFixtures + f;
  // A class of 40: the same programs again and again.
  std::string many;
  for (int i = 0; i < 5; ++i) many += " " + files;
  for (const char* format : {"text", "tap", "junit", "gradescope", "csv", "html"}) {
    const Result one = Kit("grade " + kExamples + "add8.toml" + many + " --format " + format + " --jobs 1 --seed 7");
    const Result eight = Kit("grade " + kExamples + "add8.toml" + many + " --format " + format + " --jobs 8 --seed 7");
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_EQ(eight.code, 0) << eight.err;
    EXPECT_FALSE(one.out.empty());
    EXPECT_EQ(one.out, eight.out) << format;
  }
}

TEST_F(GradeCommand, BenchFileBesideTheTask) {
  fs::create_directories(dir / "lab");
  std::ofstream(dir / "lab" / "lamps.bench.json")
      << "{\"bench\":1,\"devices\":[{\"chip\":\"8255\",\"port\":\"80\"}],\"wires\":[[\"leds\",\"8255@80.A\"]]}";
  std::ofstream(dir / "lab" / "t.toml") << "format = 1\n[task]\nbench = \"lamps.bench.json\"\n[[case]]\n"
                                           "expect = { bench = { leds = \"3C\" } }\n";
  std::ofstream(dir / "p.asm") << "\tORG 2000H\n\tMVI A,80H\n\tOUT 83H\n\tMVI A,3CH\n\tOUT 80H\n\tHLT\n";
  const Result r = Kit("grade lab/t.toml p.asm --format csv");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "submission,case 1,total\r\np.asm,1,1\r\n");
  std::ofstream(dir / "lab" / "t.toml") << "format = 1\n[task]\nbench = \"gone.json\"\n[[case]]\n"
                                           "expect = { bench = { leds = \"3C\" } }\n";
  const Result gone = Kit("grade lab/t.toml p.asm");
  EXPECT_EQ(gone.code, 2);
  EXPECT_EQ(gone.err.substr(0, 44), "lab/t.toml:3: error: bench lab/gone.json: ca");
}

TEST_F(GradeCommand, TaskErrorsExitTwoWithFileAndLine) {
  std::ofstream(dir / "t.toml") << "format = 1\n[task]\nentry = \"2000H\"\n[[case]]\nmem = { \"2050H\" = \"1 2 XYZ\" }\n"
                                   "expect = { regs = { A = \"0\" } }\n";
  std::ofstream(dir / "p.asm") << "\tORG 2000H\n\tHLT\n";
  const Result r = Kit("grade t.toml p.asm");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "t.toml:5: error: mem at 2050H: '1 2 XYZ' is not a list of bytes (as \"9A 87\")\n");
  EXPECT_EQ(Kit("grade missing.toml p.asm").code, 2);
  EXPECT_EQ(Kit("grade t.toml").code, 2);
  EXPECT_EQ(Kit("grade t.toml p.asm --format pdf").code, 2);
  // A submission that cannot be read is graded: zero, with the reason.
  std::ofstream(dir / "t.toml") << "format = 1\n[task]\n[[case]]\nexpect = { regs = { A = \"0\" } }\n";
  const Result gone = Kit("grade t.toml p.asm gone.asm -o report.txt");
  EXPECT_EQ(gone.code, 0) << gone.err;
  const std::string report = Slurp((dir / "report.txt").string());
  EXPECT_NE(report.find("gone.asm: 0/1, could not be read\n    cannot read: No such file or directory"), std::string::npos)
      << report;
  EXPECT_NE(report.find("p.asm: 1/1\n    1 byte, within the assembler's bounds\n"), std::string::npos) << report;
  // Past the assembler's bound a file is refused by its size, unread.
  { std::ofstream(dir / "huge.asm") << "\tHLT\n"; }
  fs::resize_file(dir / "huge.asm", asm85::kMaxSourceBytes + 1);
  const Result huge = Kit("grade t.toml huge.asm");
  EXPECT_EQ(huge.code, 0) << huge.err;
  EXPECT_NE(huge.out.find("huge.asm: 0/1, could not be read\n    is 8388609 bytes, more than the 8 MiB that a "
                          "submission may hold"),
            std::string::npos)
      << huge.out;
  // A folder is its .asm and .hex files, in the order of their names.
  fs::create_directories(dir / "class" / "sub");
  std::ofstream(dir / "class" / "b.asm") << "\tORG 2000H\n\tHLT\n";
  std::ofstream(dir / "class" / "a.HEX") << ":012000007669\n:00000001FF\n";
  std::ofstream(dir / "class" / "notes.txt") << "not a program\n";
  const Result folder = Kit("grade t.toml class --format csv");
  EXPECT_EQ(folder.code, 0) << folder.err;
  EXPECT_EQ(folder.out, "submission,case 1,total\r\nclass/a.HEX,1,1\r\nclass/b.asm,1,1\r\n");
  // The report never goes over an input.
  const Result over = Kit("grade t.toml p.asm -o p.asm");
  EXPECT_EQ(over.code, 1);
  EXPECT_EQ(over.err, "kit85 grade: -o p.asm is an input (p.asm); the report goes to another file\n");
  EXPECT_EQ(Slurp((dir / "p.asm").string()), "\tORG 2000H\n\tHLT\n");
}

}  // namespace

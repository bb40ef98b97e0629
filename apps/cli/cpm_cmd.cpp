#include "cpm_cmd.h"

#include <iostream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "command_line.h"
#include "file_io.h"
#include "i8085/cpm_board.h"

namespace cli {

namespace {

// A positive decimal count, nothing else.
bool ParseCount(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value > 0;
}

}  // namespace

int RunCpm(const std::string& path, uint64_t maxSteps, std::ostream& out, std::ostream& err) {
  // A program larger than fits is refused by its size, unread.
  std::string image;
  std::ostringstream what;
  what << "a program from 0100h below the BDOS at " << std::hex << std::uppercase << cpm::Machine::kBdosTop << "h";
  if (const auto problem = ReadWholeFile(path, cpm::Machine::kMaxProgram, what.str().c_str(), image)) {
    if (problem->kind == FileProblem::Kind::kSystem) {
      err << "kit85 cpm: cannot read " << Shown(path) << ": " << problem->text << '\n';
    } else {
      err << "kit85 cpm: " << Shown(path) << ": " << problem->text << '\n';
    }
    return 1;
  }
  auto machine = std::make_unique<cpm::Machine>();
  machine->Load(image);
  // The run goes in slices so that the program's output shows as it comes.
  constexpr uint64_t kSlice = 1'000'000;
  std::string text;
  cpm::End end = cpm::End::kStepLimit;
  bool endsLine = true;
  for (uint64_t limit = 0; limit < maxSteps;) {
    limit = maxSteps - limit > kSlice ? limit + kSlice : maxSteps;
    end = machine->Run(limit, text);
    if (!text.empty()) endsLine = text.back() == '\n';
    out << text;
    out.flush();
    text.clear();
    if (end != cpm::End::kStepLimit) break;
  }
  const i8085::Registers& r = machine->cpu.regs;
  // On a terminal the summary starts a line of its own, after a program
  // whose output does not end one; piped, both streams stay as they are.
  if (!endsLine && ::isatty(1) && ::isatty(2)) err << '\n';
  if (end == cpm::End::kStepLimit) {
    err << "kit85 cpm: stopped after " << maxSteps << " instructions (--max-steps)\n";
  } else if (end == cpm::End::kHalted) {
    std::ostringstream at;
    at << std::hex << std::uppercase << static_cast<unsigned>(r.pc - 1);
    err << "kit85 cpm: HLT at " << at.str() << "h\n";
  }
  err << "instructions " << r.instructions << ", T-states " << r.cycles << '\n';
  return end == cpm::End::kWarmBoot ? 0 : 1;
}

void RegisterCpm(CLI::App& app, int& exitCode) {
  auto file = std::make_shared<std::string>();
  // Read as text: a count is decimal, whatever its leading zeros.
  auto maxText = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("cpm", "Run a CP/M program on the exact 8085 (file at 0100h, BDOS 2 and 9)");
  cmd->add_option("FILE.COM", *file, "The program")->required();
  CLI::Option* max =
      cmd->add_option("--max-steps", *maxText, "Stop after N instructions (exit 1; default 1000000000)")
          ->type_name("N")
          ->check([](const std::string& text) {
            uint64_t n = 0;
            return ParseCount(text, n) ? std::string() : "needs a positive count, not \"" + text + "\"";
          });
  cmd->callback([file, maxText, max, &exitCode] {
    uint64_t maxSteps = kCpmDefaultMaxSteps;
    if (max->count() > 0) ParseCount(*maxText, maxSteps);
    exitCode = RunCpm(*file, maxSteps, std::cout, std::cerr);
  });
}

}  // namespace cli

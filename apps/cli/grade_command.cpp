// kit85 grade TASK.toml SUBMISSION... [--format F] [-o OUT] [--jobs N] [--seed N]
//
// The task file is TOML, read with toml++ into the tree that the grading
// core reads (grade/tree.h), with each value's line, so that a problem is
// reported as TASK:LINE: error: MESSAGE (exit 2). Submissions are graded
// on --jobs threads, each on kits of its own; the report is put together
// in the submissions' order once all are graded, so it is the same bytes
// whatever the number of threads.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <toml++/toml.h>

#include "asm/limits.h"
#include "command_line.h"
#include "file_io.h"
#include "grade_toml.h"
#include "grade/report.h"
#include "grade/runner.h"
#include "grade/task.h"

namespace cli {
namespace {

struct GradeOptions {
  std::string task;
  std::vector<std::string> submissions;
  std::string format = "text";
  std::string out;
  unsigned jobs = 0;
  uint64_t seed = 1;
};

int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

grade::Node TreeOf(const toml::node& n) {
  grade::Node out;
  out.line = LineOf(n);
  if (const toml::table* t = n.as_table()) {
    out.kind = grade::Node::Kind::kTable;
    for (const auto& [k, v] : *t) out.members.emplace_back(std::string(k.str()), TreeOf(v));
    // toml++ keeps a table's keys sorted; the file's order gives the
    // first problem first.
    std::stable_sort(out.members.begin(), out.members.end(),
                     [](const auto& a, const auto& b) { return a.second.line < b.second.line; });
  } else if (const toml::array* a = n.as_array()) {
    out.kind = grade::Node::Kind::kArray;
    for (const toml::node& v : *a) out.items.push_back(TreeOf(v));
  } else if (const auto* s = n.as_string()) {
    out.kind = grade::Node::Kind::kString;
    out.text = s->get();
  } else if (const auto* i = n.as_integer()) {
    out.kind = grade::Node::Kind::kInteger;
    out.integer = i->get();
  } else if (const auto* f = n.as_floating_point()) {
    out.kind = grade::Node::Kind::kFloat;
    out.number = f->get();
  } else if (const auto* b = n.as_boolean()) {
    out.kind = grade::Node::Kind::kBool;
    out.boolean = b->get();
  } else {
    out.kind = grade::Node::Kind::kOther;
  }
  return out;
}

}  // namespace

grade::TaskRead ReadTaskToml(std::string_view text, const std::string& path) {
  grade::Node root;
  try {
    const toml::table table = toml::parse(text, path);
    root = TreeOf(table);
    root.line = 1;
  } catch (const toml::parse_error& e) {
    grade::TaskRead bad;
    bad.error.line = static_cast<int>(e.source().begin.line);
    bad.error.message = std::string(e.description());
    return bad;
  }
  return grade::ReadTask(root);
}

namespace {

// A file's problem as a report or a message says it: "cannot read: No
// such file or directory", "is a folder", "is 9 bytes, more than ...".
bool ReadWhole(const std::string& path, std::size_t limit, const char* what, std::string& out, std::string& problem) {
  const std::optional<FileProblem> p = ReadWholeFile(path, limit, what, out);
  if (!p) return true;
  problem = p->kind == FileProblem::Kind::kSystem ? "cannot read: " + p->text : p->text;
  return false;
}

// A task file is small; a larger one is not a task file.
constexpr std::size_t kMaxTaskBytes = 4u << 20;

int Grade(const GradeOptions& o) {
  std::string text, problem;
  if (!ReadWhole(o.task, kMaxTaskBytes, "a task file", text, problem)) {
    std::cerr << o.task << ": error: " << problem << '\n';
    return 2;
  }
  grade::TaskRead read = ReadTaskToml(text, o.task);
  if (!read.ok()) {
    std::cerr << o.task << ":" << std::max(1, read.error.line) << ": error: " << read.error.message << '\n';
    return 2;
  }
  grade::Task& task = *read.task;
  if (!task.benchFile.empty()) {
    // A bench file's name is taken from the task file's folder.
    const std::filesystem::path bench = std::filesystem::path(o.task).parent_path() / task.benchFile;
    std::string json, why;
    if (!ReadWhole(bench.string(), kMaxTaskBytes, "a bench file", json, why)) {
      std::cerr << o.task << ":" << task.benchLine << ": error: bench " << bench.string() << ": " << why << '\n';
      return 2;
    }
    if (std::optional<grade::TaskError> e = grade::AttachBench(task, std::move(json))) {
      std::cerr << o.task << ":" << std::max(1, e->line) << ": error: " << e->message << '\n';
      return 2;
    }
  }
  const grade::Format format = *grade::FormatOfName(o.format);

  // A folder stands for its .asm and .hex files, in the order of their names.
  std::vector<std::string> paths;
  for (const std::string& p : o.submissions) {
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) {
      paths.push_back(p);
      continue;
    }
    std::vector<std::string> inside;
    for (const auto& e : std::filesystem::directory_iterator(p, ec)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if ((ext == ".asm" || ext == ".hex") && e.is_regular_file(ec)) inside.push_back(e.path().string());
    }
    if (ec) {
      std::cerr << "kit85 grade: cannot list " << Shown(p) << ": " << ec.message() << '\n';
      return 2;
    }
    std::sort(inside.begin(), inside.end());
    paths.insert(paths.end(), inside.begin(), inside.end());
  }
  const std::vector<grade::SubmissionResult> results =
      GradeFiles(task, paths, o.seed, o.jobs, isatty(STDERR_FILENO) != 0 ? &std::cerr : nullptr);

  grade::ReportInfo info;
  info.seed = o.seed;
  const std::string report = grade::Report(format, task, results, info);
  if (o.out.empty()) {
    std::cout << report << std::flush;
    return std::cout ? 0 : 1;
  }
  // Never over the task or a submission: the report goes beside them.
  std::vector<std::string> inputs = paths;
  inputs.push_back(o.task);
  if (const std::optional<FileProblem> p = WriteWholeFile(o.out, report, inputs)) {
    if (p->kind == FileProblem::Kind::kProtected) {
      std::cerr << "kit85 grade: -o " << Shown(o.out) << " is an input (" << Shown(inputs[p->which])
                << "); the report goes to another file\n";
    } else {
      std::cerr << "kit85 grade: cannot write " << Shown(o.out) << ": " << p->text << '\n';
    }
    return 1;
  }
  return 0;
}

}  // namespace

std::vector<grade::SubmissionResult> GradeFiles(const grade::Task& task, const std::vector<std::string>& paths,
                                                uint64_t seed, unsigned jobs, std::ostream* progress) {
  const std::size_t n = paths.size();
  std::vector<grade::SubmissionResult> results(n);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex progressLock;
  auto work = [&] {
    engine::MemoryPrefStore store;
    for (;;) {
      const std::size_t i = next++;
      if (i >= n) return;
      std::string source, why;
      // Refused by its size, unread, past the assembler's bound.
      const bool hex = grade::KindOfName(paths[i]) == grade::SourceKind::kIntelHex;
      ReadWhole(paths[i], hex ? asm85::kMaxHexBytes : asm85::kMaxSourceBytes, "a submission", source, why);
      results[i] = grade::GradeSubmission(task, paths[i], source, seed, why, &store);
      const std::size_t finished = ++done;
      if (progress != nullptr) {
        std::lock_guard<std::mutex> hold(progressLock);
        *progress << "\rkit85 grade: " << finished << "/" << n << " graded" << std::flush;
      }
    }
  };
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, std::max<std::size_t>(n, 1)));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (progress != nullptr && n > 0) *progress << "\r\033[K" << std::flush;
  return results;
}

void RegisterGrade(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<GradeOptions>();
  CLI::App* cmd = app.add_subcommand("grade", "Grade 8085 programs against a task file's cases");
  cmd->add_option("TASK", o->task, "The task file (TOML)")->required()->type_name("");
  cmd->add_option("SUBMISSION", o->submissions, "Programs to grade: .asm sources, .hex files, or folders of them")
      ->required()
      ->type_name("");
  cmd->add_option("--format", o->format, "text (default), tap, junit, gradescope, csv or html")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "tap", "junit", "gradescope", "csv", "html"}));
  cmd->add_option("-o", o->out, "Write the report to this file (none: standard output)")->type_name("OUT");
  cmd->add_option("--jobs", o->jobs, "Submissions graded at once (default: one a processor)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u));
  cmd->add_option("--seed", o->seed, "The noise of fill = \"random\" (default 1)")->type_name("N");
  cmd->callback([o, &exitCode] { exitCode = Grade(*o); });
}

}  // namespace cli

// `kit85 grade`'s work apart from its command line. The task file is read
// from TOML (toml++) into the grading core's tree, with the line of each
// value, and then read as a task; a TOML syntax error comes back as the
// task's error, with its line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "grade/runner.h"
#include "grade/task.h"

namespace cli {

grade::TaskRead ReadTaskToml(std::string_view text, const std::string& path);

// Grades the files on `jobs` threads (0: one a processor), each thread on
// kits of its own; the results in the files' order. With `progress`, a
// line of the count so far on it (a terminal's standard error).
std::vector<grade::SubmissionResult> GradeFiles(const grade::Task& task, const std::vector<std::string>& paths,
                                                uint64_t seed, unsigned jobs, std::ostream* progress);

}  // namespace cli

// The task file of `kit85 grade` read from TOML (toml++) into the grading
// core's tree, with the line of each value, and then read as a task. A
// TOML syntax error comes back as the task's error, with its line.
#pragma once

#include <string>
#include <string_view>

#include "grade/task.h"

namespace cli {

grade::TaskRead ReadTaskToml(std::string_view text, const std::string& path);

}  // namespace cli

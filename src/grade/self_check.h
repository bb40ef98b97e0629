// A student's check of a program against a task file, as the page's Check
// tab runs it: the task comes as the JSON of its parsed TOML (the page reads
// TOML in JavaScript), the program as the editor's source. The visible
// cases run on kits of their own (the page's kit and its memory are not
// touched), from the seed `kit85 grade` takes by default, so the page shows
// what the teacher's grading will; hidden cases are only counted, never
// run here. A case stops at kPageMaxSteps at most, so that a program that
// never stops holds the page for seconds, not minutes.
//
// The answer is one JSON object:
//   {"error": "..."}                            the task is not a task file
//   {"task": {"id", "title", "model"},
//    "loaded": true|false, "errors": ["3:9: ...", ...],
//    "cases": [{"name", "points", "passed", "reason",
//               "diffs": [{"what", "expected", "found"}]}, ...],
//    "hidden": N, "score": S, "max": M}         S and M over the visible cases
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace grade {

inline constexpr int64_t kPageMaxSteps = 5'000'000;

// With `run` false the task is only read: the cases come back unrun.
std::string SelfCheckJson(std::string_view taskJson, std::string_view source, bool run = true);

}  // namespace grade

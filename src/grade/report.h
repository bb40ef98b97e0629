// The reports of a graded class, one text a format:
//   text        a person at a terminal: each case, expected against found
//   tap         TAP version 14: a subtest a submission, a test a case, a
//               YAML block with expected and found for each failure
//   junit       JUnit XML: a test suite a submission, a test case a case
//   gradescope  Gradescope's results.json (one submission: the object
//               itself; several: {"submissions": [{"name", "results"}]})
//   csv         a row a submission, a column a case, the total last
//   html        the class as one page: the table, the distribution of the
//               scores, each failure's difference in the cell (a click)
// A hidden case shows only that it passed or failed, under the name
// "hidden case N". Every text from a submission (its name, its errors, the
// values found) is escaped for the format; text reports replace control
// characters, so a file name cannot drive the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grade/runner.h"
#include "grade/task.h"

namespace grade {

enum class Format : uint8_t { kText, kTap, kJunit, kGradescope, kCsv, kHtml };
std::optional<Format> FormatOfName(std::string_view name);

// The bounds every submission is held to (asm/limits.h), as reports say
// them: "a source of at most 8 MiB, ...".
std::string BoundsText();

struct ReportInfo {
  uint64_t seed = 1;
  // The bounds a loaded submission kept within; empty: not said.
  std::string bounds = BoundsText();
};

std::string Report(Format format, const Task& task, const std::vector<SubmissionResult>& results,
                   const ReportInfo& info);

// Points as reports write them: "2", "1.5".
std::string PointsText(double points);
// Text made safe for reports: invalid UTF-8 becomes U+FFFD.
std::string CleanUtf8(std::string_view text);
// A JSON string literal of the text (cleaned).
std::string JsonString(std::string_view text);

}  // namespace grade

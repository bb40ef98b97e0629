/*
 * Turns the graded results of one task into a report in one of six formats. Report picks the
 * writer, which builds the whole output in a string and returns it. Names, titles and messages go
 * through the escaper that fits the output's syntax (Plain, TapName, JsonString, Xml or Csv), and
 * all of these start from CleanUtf8. A submission's cases run parallel to task.cases and are
 * indexed only when it loaded. For a failed hidden case the writers give the result but not the
 * reason or the differences.
 */
#include "grade/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "asm/limits.h"
#include "text/number_text.h"

namespace grade {

// The match is exact and case-sensitive: "csv" gives Format::kCsv, while "CSV" gives nullopt.
std::optional<Format> FormatOfName(std::string_view name) {
  static constexpr std::pair<std::string_view, Format> kNames[] = {
      {"text", Format::kText}, {"tap", Format::kTap}, {"junit", Format::kJunit},
      {"gradescope", Format::kGradescope}, {"csv", Format::kCsv}, {"html", Format::kHtml}};
  for (const auto& [n, f] : kNames)
    if (n == name) return f;
  return std::nullopt;
}

std::string BoundsText() {
  // Shifting right by 20 turns bytes into whole MiB, rounding down: 1,048,576 becomes 1.
  return "a source of at most " + std::to_string(asm85::kMaxSourceBytes >> 20) + " MiB or an Intel HEX file of " +
         std::to_string(asm85::kMaxHexBytes >> 20) + " MiB, its first " + std::to_string(asm85::kMaxErrors) +
         " errors listed, its bytes within the 64 KiB address space";
}

std::string PointsText(double points) {
  return numtext::GeneralText(points, 10);
}

// Copies well-formed sequences unchanged and puts U+FFFD in place of each byte that starts none.
// After a bad byte it moves on by one byte only, so a good character behind a broken sequence
// survives: C3 41 gives U+FFFD and then "A".
std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence's length: C3 shifted right by 5 is 6, so two
    // bytes. A stray continuation byte (80 to BF) or a byte from F8 up gives 0, which is refused
    // below.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The length is checked against the end before the loop reads s[i + k], so a sequence cut off
    // at the end of the text is refused without reading past it.
    bool ok = n > 0 && i + n <= s.size();
    // The lead byte's payload bits come first, then six from each continuation byte. C3 A9 gives
    // 3, then 3 << 6 | 29 hex = E9 hex. The overlong C0 AF gives 2F hex, which is under 80 hex and
    // so refused below.
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 2;
      cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    if (ok) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Returns the text with its quotes around it. TapReport uses it for YAML values as well, since
// YAML reads a JSON string as a double-quoted scalar.
std::string JsonString(std::string_view text) {
  const std::string s = CleanUtf8(text);
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The test uses the unsigned c: where char is signed, bytes from 80 hex up are negative in
        // ch and would pass for control characters. Those bytes are valid UTF-8 by now and go out
        // as they are.
        if (c < 0x20 || c == 0x7F) {
          numtext::AppendUnicodeEscape(out, c);
        } else if (ch == '<') {
          out += "\\u003c";  // safe inside an HTML script block too
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

namespace {

// A line for a terminal: control characters (escape sequences among them)
// shown as "?".
std::string Plain(std::string_view text) {
  // Line breaks and tabs turn into "?" too, so the result is a single line. Changing byte by byte
  // cannot split a character, because all bytes of a multi-byte one are 80 hex or more.
  std::string s = CleanUtf8(text);
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) ch = '?';
  }
  return s;
}

// Serves the HTML page as well as JUnit. Both kinds of quote are escaped, so the result fits in an
// attribute as well as between tags. Line feeds and tabs stay, which keeps the lines of a failure
// text apart.
std::string Xml(std::string_view text) {
  const std::string s = CleanUtf8(text);
  std::string out;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // XML 1.0 allows no other control character, even escaped.
        if (c < 0x20 && ch != '\n' && ch != '\t') {
          out += '?';
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string Csv(std::string_view text) {
  // Plain has already removed line breaks, so only commas and quotes call for quoting. The
  // apostrophe goes in before that test and ends up inside the quotes: =a,b becomes "'=a,b". A
  // quote within a quoted cell is doubled.
  std::string s = Plain(text);
  // A spreadsheet runs a cell that begins with = + - @ as a formula.
  if (!s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@')) s.insert(s.begin(), '\'');
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

// TAP's description: '#' begins a directive and '\' escapes.
std::string TapName(std::string_view text) {
  std::string out;
  // Plain comes first, so a line break in a name cannot start a new TAP line. A name such as a#1
  // comes out as a\#1.
  for (char ch : Plain(text)) {
    if (ch == '#' || ch == '\\') out += '\\';
    out += ch;
  }
  return out;
}

// Summed over the submissions, not over the task: 3 submissions of a task with 4 cases make 12
// cases.
struct Totals {
  std::size_t cases = 0, failures = 0;
};
// A submission that did not load fails every case. If one of three did not load and the others
// pass all 4 cases, the totals are 12 cases and 4 failures.
Totals Count(const std::vector<SubmissionResult>& results, const Task& task) {
  Totals t;
  for (const SubmissionResult& s : results) {
    t.cases += task.cases.size();
    for (std::size_t i = 0; i < task.cases.size(); ++i)
      if (!s.loaded || !s.cases[i].passed) ++t.failures;
  }
  return t;
}

// How many submissions passed each case.
std::vector<std::size_t> PassesByCase(const std::vector<SubmissionResult>& results, const Task& task) {
  // A submission that did not load adds nothing. The loop condition tests loaded first, so its
  // cases are not indexed.
  std::vector<std::size_t> n(task.cases.size(), 0);
  for (const SubmissionResult& s : results)
    for (std::size_t i = 0; s.loaded && i < task.cases.size(); ++i)
      if (s.cases[i].passed) ++n[i];
  return n;
}

std::string ScoreText(const SubmissionResult& s, const Task& task) {
  return PointsText(s.score) + "/" + PointsText(task.MaxScore());
}

std::string ModelName(CpuModel m) { return m == CpuModel::kKit ? "kit" : "8085"; }

// One failure, on lines: the reason or each difference.
std::vector<std::string> FailureLines(const CaseResult& r) {
  // The lines are raw, and the caller escapes them for its own format. The reason comes before the
  // differences; a result with neither gives no lines.
  std::vector<std::string> lines;
  if (!r.reason.empty()) lines.push_back(r.reason);
  for (const Difference& d : r.diffs) lines.push_back(d.what + ": expected " + d.expected + ", found " + d.found);
  return lines;
}

// Joined without a line break at the end. Escaping happens after the join: Xml keeps the breaks
// and JsonString writes them as \n.
std::string FailureText(const CaseResult& r) {
  std::string s;
  for (const std::string& l : FailureLines(r)) s += (s.empty() ? "" : "\n") + l;
  return s;
}

const char* kNotLoaded = "did not assemble";

// What a loaded submission is: "15 bytes, within the assembler's bounds".
std::string LoadedText(const SubmissionResult& s, const ReportInfo& info) {
  return std::to_string(s.bytes) + (s.bytes == 1 ? " byte" : " bytes") +
         (info.bounds.empty() ? "" : ", within the assembler's bounds");
}
const char* NotLoadedText(const SubmissionResult& s) {
  // An unreadable file is reported as such whatever its name; only then does the kind of source
  // that the name implies choose the wording.
  if (!s.readable) return "could not be read";
  return KindOfName(s.name) == SourceKind::kIntelHex ? "its Intel HEX could not be read" : kNotLoaded;
}

// ---- text

std::string TextReport(const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  std::string o;
  o += "Task " + Plain(task.id);
  if (!task.title.empty()) o += ": " + Plain(task.title);
  o += "\n" + std::to_string(task.cases.size()) + " cases, " + PointsText(task.MaxScore()) + " points, model " +
       ModelName(task.model) + ", seed " + std::to_string(info.seed) + "\n";
  if (!info.bounds.empty()) o += "The assembler's bounds: " + info.bounds + ".\n";
  // Submissions that did not load count in the mean as well, with whatever score they carry.
  double sum = 0;
  for (const SubmissionResult& s : results) {
    sum += s.score;
    o += "\n" + Plain(s.name) + ": " + ScoreText(s, task);
    if (!s.loaded) {
      o += ", " + std::string(NotLoadedText(s)) + "\n";
      // The errors take the place of the case lines, since such a submission has no case results
      // to index.
      for (const std::string& e : s.errors) o += "    " + Plain(e) + "\n";
      continue;
    }
    o += "\n";
    o += "    " + LoadedText(s, info) + "\n";
    for (std::size_t i = 0; i < task.cases.size(); ++i) {
      const CaseResult& r = s.cases[i];
      const Case& c = task.cases[i];
      o += std::string(r.passed ? "  pass  " : "  FAIL  ") + Plain(task.ShownName(i)) + " (" +
           PointsText(r.score) + "/" + PointsText(c.points) + ")\n";
      // A hidden case keeps its pass or fail and its points, but its failure lines are left out.
      if (r.passed || c.hidden) continue;
      for (const std::string& l : FailureLines(r)) o += "        " + Plain(l) + "\n";
    }
  }
  o += "\n" + std::to_string(results.size()) + " submission" + (results.size() == 1 ? "" : "s");
  // The mean is rounded to two places: 20 points over 3 submissions give round(666.67) / 100 =
  // 6.67. Without submissions it is left out, which also avoids dividing by zero.
  if (!results.empty()) o += ", mean " + PointsText(std::round(sum / static_cast<double>(results.size()) * 100) / 100) + "/" +
                             PointsText(task.MaxScore());
  o += "\n";
  const std::vector<std::size_t> passes = PassesByCase(results, task);
  // The second condition drops this list when there are no submissions.
  for (std::size_t i = 0; i < task.cases.size() && !results.empty(); ++i)
    o += "  " + Plain(task.ShownName(i)) + ": passed by " + std::to_string(passes[i]) + " of " +
         std::to_string(results.size()) + "\n";
  return o;
}

// ---- TAP 14

std::string Yaml(std::string_view indent, const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string o = std::string(indent) + "---\n";
  // Values are written as they are, so the caller quotes them. One that begins with a line break
  // is a nested list and follows the colon directly. An empty value is allowed: v[0] of an empty
  // const string is the null character, and the key then stands without a value.
  for (const auto& [k, v] : fields) o += std::string(indent) + k + (v[0] == '\n' ? ":" : ": ") + v + "\n";
  return o + std::string(indent) + "...\n";
}

// Each submission is one test of the outer plan, with its cases as a subtest indented by four
// spaces. The submission's own result line follows its subtest, and its YAML block comes after
// that.
std::string TapReport(const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  std::string o = "TAP version 14\n";
  o += "# " + TapName(task.id) + ": " + std::to_string(task.cases.size()) + " cases, " + PointsText(task.MaxScore()) +
       " points, seed " + std::to_string(info.seed) + "\n";
  o += "1.." + std::to_string(results.size()) + "\n";
  for (std::size_t n = 0; n < results.size(); ++n) {
    const SubmissionResult& s = results[n];
    o += "# Subtest: " + TapName(s.name) + "\n";
    o += "    1.." + std::to_string(task.cases.size()) + "\n";
    // Starting from loaded rather than true makes a submission that did not load fail even when
    // the task has no cases.
    bool all = s.loaded;
    for (std::size_t i = 0; i < task.cases.size(); ++i) {
      const bool passed = s.loaded && s.cases[i].passed;
      all = all && passed;
      o += "    " + std::string(passed ? "ok " : "not ok ") + std::to_string(i + 1) + " - " + TapName(task.ShownName(i)) + "\n";
      // Cases of a submission that did not load get no block of their own; the cause stands once,
      // in the submission's block below.
      if (passed || !s.loaded || task.cases[i].hidden) continue;
      const CaseResult& r = s.cases[i];
      std::vector<std::pair<std::string, std::string>> fields;
      if (!r.reason.empty()) fields.emplace_back("message", JsonString(r.reason));
      if (!r.diffs.empty()) {
        fields.emplace_back("message", JsonString("expected against found"));
        std::string list;
        // The list sits under a block indented by six spaces: eight before the dash, and ten
        // before the other keys so that they line up with "what".
        for (const Difference& d : r.diffs)
          list += "\n        - what: " + JsonString(d.what) + "\n          expected: " + JsonString(d.expected) +
                  "\n          found: " + JsonString(d.found);
        fields.emplace_back("differences", list);
      }
      fields.emplace_back("steps", std::to_string(r.steps));
      o += Yaml("      ", fields);
    }
    o += std::string(all ? "ok " : "not ok ") + std::to_string(n + 1) + " - " + TapName(s.name) + "\n";
    std::vector<std::pair<std::string, std::string>> fields;
    if (s.loaded) fields.emplace_back("program", JsonString(LoadedText(s, info)));
    if (!s.loaded) {
      fields.emplace_back("message", JsonString(NotLoadedText(s)));
      std::string list;
      for (const std::string& e : s.errors) list += "\n    - " + JsonString(e);
      fields.emplace_back("errors", list);
    }
    fields.emplace_back("score", PointsText(s.score));
    fields.emplace_back("max_score", PointsText(task.MaxScore()));
    o += Yaml("  ", fields);
  }
  return o;
}

// ---- JUnit XML

std::string JunitReport(const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  // The totals are attributes of the root element, which is written before any suite, so they are
  // counted ahead of the loop.
  const Totals t = Count(results, task);
  std::string o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  o += "<testsuites name=\"" + Xml(task.id) + "\" tests=\"" + std::to_string(t.cases) + "\" failures=\"" +
       std::to_string(t.failures) + "\" errors=\"0\">\n";
  for (const SubmissionResult& s : results) {
    std::size_t failures = 0;
    // The same rule as in Count, so that the suites' failures add up to the number in the root
    // element.
    for (std::size_t i = 0; i < task.cases.size(); ++i)
      if (!s.loaded || !s.cases[i].passed) ++failures;
    o += "  <testsuite name=\"" + Xml(s.name) + "\" tests=\"" + std::to_string(task.cases.size()) + "\" failures=\"" +
         std::to_string(failures) + "\" errors=\"0\" skipped=\"0\">\n";
    o += "    <properties>\n";
    o += "      <property name=\"score\" value=\"" + PointsText(s.score) + "\"/>\n";
    o += "      <property name=\"max_score\" value=\"" + PointsText(task.MaxScore()) + "\"/>\n";
    o += "      <property name=\"seed\" value=\"" + std::to_string(info.seed) + "\"/>\n";
    if (s.loaded) o += "      <property name=\"program\" value=\"" + Xml(LoadedText(s, info)) + "\"/>\n";
    o += "    </properties>\n";
    std::string notLoaded;
    // Joined once per submission and repeated in each of its cases, all of which fail when it did
    // not load.
    for (const std::string& e : s.errors) notLoaded += (notLoaded.empty() ? "" : "\n") + e;
    for (std::size_t i = 0; i < task.cases.size(); ++i) {
      o += "    <testcase name=\"" + Xml(task.ShownName(i)) + "\" classname=\"" + Xml(task.id + "." + s.name) + "\"";
      if (s.loaded && s.cases[i].passed) {
        o += "/>\n";
        continue;
      }
      o += ">\n";
      // Not loaded is tested first because the branches below rely on case results. The hidden
      // branch must come before the last one, which writes out the reason and the differences.
      if (!s.loaded) {
        o += "      <failure message=\"" + Xml(NotLoadedText(s)) + "\" type=\"load\">" + Xml(notLoaded) + "</failure>\n";
      } else if (task.cases[i].hidden) {
        o += "      <failure message=\"failed\" type=\"hidden\"/>\n";
      } else {
        const CaseResult& r = s.cases[i];
        // A reason makes the failure's type "run"; without one it is "mismatch" and the message is
        // a general one. The element's body has the full text either way.
        const std::string message = r.reason.empty() ? "expected against found" : r.reason;
        o += "      <failure message=\"" + Xml(message) + "\" type=\"" + (r.reason.empty() ? "mismatch" : "run") + "\">" +
             Xml(FailureText(r)) + "</failure>\n";
      }
      o += "    </testcase>\n";
    }
    o += "  </testsuite>\n";
  }
  return o + "</testsuites>\n";
}

// ---- Gradescope

std::string GradescopeResults(const Task& task, const SubmissionResult& s, const ReportInfo& info, std::string_view indent) {
  // Writes one JSON object. Its opening brace has no indent, because the caller may have put a key
  // before it on the same line; the later lines begin with indent. No line break follows the
  // closing brace, so the caller adds what comes next.
  const std::string in(indent);
  std::string output;
  if (!s.loaded) {
    output = std::string(NotLoadedText(s)) + ":";
    for (const std::string& e : s.errors) output += "\n" + e;
  } else {
    output = LoadedText(s, info);
    if (!info.bounds.empty()) output += ": " + info.bounds;
  }
  std::string o = "{\n";
  o += in + "  \"score\": " + PointsText(s.score) + ",\n";
  o += in + "  \"output\": " + JsonString(output) + ",\n";
  o += in + "  \"tests\": [";
  for (std::size_t i = 0; i < task.cases.size(); ++i) {
    const Case& c = task.cases[i];
    const bool passed = s.loaded && s.cases[i].passed;
    std::string text;
    // The order matters: not loaded comes before hidden, so a hidden case then names the load
    // failure, and only the last branch indexes s.cases.
    if (passed) {
      text = "passed";
    } else if (!s.loaded) {
      text = NotLoadedText(s);
    } else if (c.hidden) {
      text = "failed";
    } else {
      text = FailureText(s.cases[i]);
    }
    // The comma goes before each object but the first, as JSON allows none after the last.
    o += std::string(i ? "," : "") + "\n" + in + "    {\n";
    o += in + "      \"name\": " + JsonString(task.ShownName(i)) + ",\n";
    // Worked out from passed, not read from s.cases, so it holds for a submission that did not
    // load too: all the case's points or 0.
    o += in + "      \"score\": " + PointsText(passed ? c.points : 0) + ",\n";
    o += in + "      \"max_score\": " + PointsText(c.points) + ",\n";
    o += in + "      \"status\": \"" + (passed ? "passed" : "failed") + "\",\n";
    o += in + "      \"output\": " + JsonString(text) + ",\n";
    // Gradescope shows an "after_published" test to students only once the grades are published.
    o += in + "      \"visibility\": \"" + (c.hidden ? "after_published" : "visible") + "\"\n";
    o += in + "    }";
  }
  o += "\n" + in + "  ]\n" + in + "}";
  return o;
}

std::string GradescopeReport(const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  // A single submission gives the bare results object that Gradescope reads. None or several give
  // an outer object with the task's id and a list of named results.
  if (results.size() == 1) return GradescopeResults(task, results.front(), info, "") + "\n";
  std::string o = "{\n  \"task\": " + JsonString(task.id) + ",\n  \"submissions\": [";
  for (std::size_t n = 0; n < results.size(); ++n) {
    o += std::string(n ? "," : "") + "\n    {\n      \"name\": " + JsonString(results[n].name) + ",\n      \"results\": ";
    o += GradescopeResults(task, results[n], info, "      ") + "\n    }";
  }
  return o + "\n  ]\n}\n";
}

// ---- CSV

std::string CsvReport(const Task& task, const std::vector<SubmissionResult>& results) {
  std::string o = "submission";
  for (std::size_t i = 0; i < task.cases.size(); ++i) o += "," + Csv(task.ShownName(i));
  o += ",total\r\n";
  for (const SubmissionResult& s : results) {
    o += Csv(s.name);
    // A submission that did not load gets a 0 for each case, so every row has as many columns as
    // the header. The total is the submission's own score, not a sum of the row.
    for (std::size_t i = 0; i < task.cases.size(); ++i) o += "," + PointsText(s.loaded ? s.cases[i].score : 0);
    o += "," + PointsText(s.score) + "\r\n";
  }
  return o;
}

// ---- HTML

// The scores' distribution as an SVG bar chart: a bar a score (or a band
// of scores when there are many possible), its height the submissions.
std::string Histogram(const Task& task, const std::vector<SubmissionResult>& results) {
  const double max = task.MaxScore();
  // A whole maximum of up to 20 gets a bar per point: 10 points make 11 bars, 0 to 10. Any other
  // maximum, such as 50 or 12.5, gets 11 bars a tenth of it apart.
  const int bands = max <= 20 && std::floor(max) == max ? static_cast<int>(max) + 1 : 11;
  std::vector<int> counts(static_cast<std::size_t>(bands), 0);
  for (const SubmissionResult& s : results) {
    // With a maximum of 50 a score of 34 gives 34 / 50 * 10 = 6.8, so band 6; the last band is for
    // full marks. The 1e-9 keeps a quotient that lands just under a whole number from dropping a
    // band, and the clamp catches scores outside 0 to max. A maximum of 0 puts everyone in band 0.
    int b = max > 0 ? static_cast<int>(std::floor(s.score / max * (bands - 1) + 1e-9)) : 0;
    counts[static_cast<std::size_t>(std::clamp(b, 0, bands - 1))]++;
  }
  // At least 1, so that the height below does not divide by zero when there are no submissions.
  const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
  // In SVG units. top leaves room for the count above the tallest bar and bottom for the label
  // under the axis. Eleven bands are 11 * 42 + 6 = 468 wide.
  const int barW = 36, gap = 6, chartH = 120, top = 18, bottom = 34;
  const int width = bands * (barW + gap) + gap;
  std::string o = "<svg id=\"distribution\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
                  std::to_string(chartH + top + bottom) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                  std::to_string(chartH + top + bottom) + "\">\n<title>Distribution of the scores</title>\n";
  for (int b = 0; b < bands; ++b) {
    const int n = counts[static_cast<std::size_t>(b)];
    // Integer division rounds down: 3 submissions against a highest count of 7 give 3 * 120 / 7 =
    // 51. SVG's y grows downwards, so that bar starts at 18 + 120 - 51 = 87.
    const int h = n * chartH / most;
    const int x = gap + b * (barW + gap);
    // The lowest score of the band: with a maximum of 50, band 3 is labelled 15. The inner test
    // keeps the divisor at 1 when a maximum of 0 leaves a single band. data-score keeps two
    // decimals and the visible label one.
    const double label = max * b / (bands - 1 > 0 ? bands - 1 : 1);
    o += "<g data-score=\"" + PointsText(std::round(label * 100) / 100) + "\" data-count=\"" + std::to_string(n) + "\">";
    o += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top + chartH - h) + "\" width=\"" +
         std::to_string(barW) + "\" height=\"" + std::to_string(h) + "\"/>";
    o += "<text x=\"" + std::to_string(x + barW / 2) + "\" y=\"" + std::to_string(top + chartH - h - 4) +
         "\" class=\"n\">" + (n ? std::to_string(n) : "") + "</text>";
    o += "<text x=\"" + std::to_string(x + barW / 2) + "\" y=\"" + std::to_string(top + chartH + 16) + "\">" +
         PointsText(std::round(label * 10) / 10) + "</text></g>\n";
  }
  return o + "</svg>\n";
}

std::string HtmlReport(const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  std::string o = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // The policy allows the inline style and nothing else, so a script, image or outside style sheet
  // added to this page would be blocked.
  o += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
  o += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  o += "<title>" + Xml(task.id) + ": grades</title>\n<style>\n"
       "body{font:15px/1.4 system-ui,sans-serif;margin:1.5em;color:#111;background:#fff}\n"
       "table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:.3em .5em;vertical-align:top;text-align:left}\n"
       "th{background:#eee}td.n{text-align:right}.pass{color:#075e07}.fail{color:#a00}\n"
       "summary{cursor:pointer}details pre{margin:.3em 0 0;font-size:13px;white-space:pre-wrap;max-width:40em}\n"
       "#distribution rect{fill:#3a6ea5}#distribution text{font-size:12px;text-anchor:middle}\n"
       "</style>\n</head>\n<body>\n";
  o += "<h1>" + Xml(task.id) + (task.title.empty() ? "" : ": " + Xml(task.title)) + "</h1>\n";
  double sum = 0;
  for (const SubmissionResult& s : results) sum += s.score;
  o += "<p>" + std::to_string(results.size()) + " submissions, " + std::to_string(task.cases.size()) + " cases, " +
       PointsText(task.MaxScore()) + " points";
  if (!results.empty()) o += ", mean " + PointsText(std::round(sum / static_cast<double>(results.size()) * 100) / 100);
  o += "; model " + ModelName(task.model) + ", seed " + std::to_string(info.seed) + ".</p>\n";
  o += "<h2>Distribution of the scores</h2>\n" + Histogram(task, results);
  o += "<h2>The class</h2>\n<table id=\"grades\">\n<thead><tr><th>Submission</th>";
  for (std::size_t i = 0; i < task.cases.size(); ++i)
    o += "<th>" + Xml(task.ShownName(i)) + " (" + PointsText(task.cases[i].points) + ")</th>";
  o += "<th>Total</th></tr></thead>\n<tbody>\n";
  for (const SubmissionResult& s : results) {
    o += "<tr><th scope=\"row\">" + Xml(s.name) + "</th>";
    if (!s.loaded) {
      std::string errors;
      for (const std::string& e : s.errors) errors += (errors.empty() ? "" : "\n") + e;
      // One cell spans all the case columns, which keeps the score in the Total column.
      o += "<td class=\"fail\" colspan=\"" + std::to_string(task.cases.size()) + "\"><details><summary>" +
           Xml(NotLoadedText(s)) + "</summary><pre>" + Xml(errors) + "</pre></details></td>";
    } else {
      for (std::size_t i = 0; i < task.cases.size(); ++i) {
        const CaseResult& r = s.cases[i];
        if (r.passed) {
          o += "<td class=\"pass\">pass</td>";
        } else if (task.cases[i].hidden) {
          o += "<td class=\"fail\">fail</td>";
        } else {
          // The details element opens and closes without a script, and pre shows the line breaks
          // that Xml left in.
          o += "<td class=\"fail\"><details><summary>fail</summary><pre>" + Xml(FailureText(r)) + "</pre></details></td>";
        }
      }
    }
    o += "<td class=\"n\">" + PointsText(s.score) + "</td></tr>\n";
  }
  o += "</tbody>\n<tfoot><tr><th scope=\"row\">Passed by</th>";
  const std::vector<std::size_t> passes = PassesByCase(results, task);
  for (std::size_t i = 0; i < task.cases.size(); ++i)
    o += "<td class=\"n\">" + std::to_string(passes[i]) + " of " + std::to_string(results.size()) + "</td>";
  // The empty cell fills the Total column of the footer row.
  o += "<td></td></tr></tfoot>\n</table>\n";
  if (!info.bounds.empty())
    o += "<p>Every submission that loaded kept within the assembler's bounds: " + Xml(info.bounds) + ".</p>\n";
  return o + "</body>\n</html>\n";
}

}  // namespace

std::string Report(Format format, const Task& task, const std::vector<SubmissionResult>& results, const ReportInfo& info) {
  // Without a default label, a compiler can warn when a new Format has no case here. The empty
  // string is for a value outside the enumerators.
  switch (format) {
    case Format::kText: return TextReport(task, results, info);
    case Format::kTap: return TapReport(task, results, info);
    case Format::kJunit: return JunitReport(task, results, info);
    case Format::kGradescope: return GradescopeReport(task, results, info);
    case Format::kCsv: return CsvReport(task, results);
    case Format::kHtml: return HtmlReport(task, results, info);
  }
  return {};
}

}  // namespace grade

#include "grade/self_check.h"

#include "grade/report.h"
#include "grade/runner.h"
#include "grade/task.h"
#include "grade/tree.h"

namespace grade {

std::string SelfCheckJson(std::string_view taskJson, std::string_view source, bool run) {
  std::string why;
  const std::optional<Node> tree = ParseJsonTree(taskJson, &why);
  if (!tree) return "{\"error\":" + JsonString("the task could not be read: " + why) + "}";
  const TaskRead read = ReadTask(*tree);
  if (!read.ok()) return "{\"error\":" + JsonString(read.error.message) + "}";
  Task task = *read.task;
  const bool capped = task.maxSteps > kPageMaxSteps;
  if (capped) task.maxSteps = kPageMaxSteps;
  if (!task.benchFile.empty())
    return "{\"error\":" + JsonString("the task's bench is a file of its own (" + task.benchFile +
                                        "), which the page cannot open: the task file can hold it as a [task.bench] table") + "}";

  std::string o = "{\"task\":{\"id\":" + JsonString(task.id) + ",\"title\":" + JsonString(task.title) +
                  ",\"model\":\"" + (task.model == CpuModel::kKit ? "kit" : "8085") + "\"}";
  const Program program = LoadProgram(source, SourceKind::kAssembly, task.model);
  o += ",\"loaded\":" + std::string(program.ok() ? "true" : "false") + ",\"errors\":[";
  for (std::size_t i = 0; i < program.errors.size(); ++i) o += (i ? "," : "") + JsonString(program.errors[i]);
  o += "],\"cases\":[";
  double score = 0, max = 0;
  std::size_t hidden = 0, shown = 0;
  engine::MemoryPrefStore store;
  for (std::size_t i = 0; i < task.cases.size(); ++i) {
    const Case& c = task.cases[i];
    if (c.hidden) {
      ++hidden;
      continue;
    }
    max += c.points;
    CaseResult r;
    if (run && program.ok()) r = RunCase(task, program, i, ReportInfo{}.seed, &store);
    if (capped && r.reason.rfind("did not stop", 0) == 0)
      r.reason += "; the page stops a case there, the task's own limit is " + std::to_string(read.task->maxSteps);
    score += r.score;
    o += std::string(shown++ ? "," : "") + "{\"name\":" + JsonString(c.name) + ",\"points\":" + PointsText(c.points) +
         ",\"passed\":" + (r.passed ? "true" : "false") + ",\"reason\":" + JsonString(r.reason) + ",\"diffs\":[";
    for (std::size_t d = 0; d < r.diffs.size(); ++d)
      o += std::string(d ? "," : "") + "{\"what\":" + JsonString(r.diffs[d].what) + ",\"expected\":" +
           JsonString(r.diffs[d].expected) + ",\"found\":" + JsonString(r.diffs[d].found) + "}";
    o += "]}";
  }
  o += "],\"hidden\":" + std::to_string(hidden) + ",\"score\":" + PointsText(score) + ",\"max\":" + PointsText(max) + "}";
  return o;
}

}  // namespace grade

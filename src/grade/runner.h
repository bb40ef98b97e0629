// Grading one submission: its program assembled (or read from Intel HEX)
// once, then every case of the task on a fresh kit of its own (KitApp on a
// store in memory, no device, no adverts), in this thread. Nothing is
// shared between kits, so submissions grade side by side on threads.
//
// A case: memory and registers filled as the task says (zero, or noise
// from the seed and the case's number, the same for every submission),
// the program loaded, the case's inputs written, then a run from the
// entry, watched step by step, until it stops as the task allows, the kit
// shows an error, it writes outside the cells it may write, or it has run
// max_steps instructions. Then what the case expects is compared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/image.h"
#include "engine/pref_store.h"
#include "grade/task.h"

namespace grade {

// One thing a case expects that the run did not leave: "2052H..2053H"
// expected "46 00", found "45 00".
struct Difference {
  std::string what;
  std::string expected;
  std::string found;
};

struct CaseResult {
  bool passed = false;
  double score = 0;
  // Why the run did not end well ("did not stop within 1000 steps, ..."),
  // empty when it stopped as the task allows; then diffs holds what
  // differs from the expectation (empty when passed).
  std::string reason;
  std::vector<Difference> diffs;
  int64_t steps = 0;
  int64_t tstates = 0;
};

struct SubmissionResult {
  std::string name;           // as given (a path)
  bool loaded = false;        // assembled, or its HEX read
  bool readable = true;       // false: the file itself could not be read
  std::vector<std::string> errors;  // why it did not load: "LINE:COL: message" each
  std::size_t bytes = 0;
  std::vector<CaseResult> cases;
  double score = 0;
};

enum class SourceKind : uint8_t { kAssembly, kIntelHex };
// By the name: ".hex" (any case) is Intel HEX, anything else assembly.
SourceKind KindOfName(std::string_view name);

// The program a submission gives, or its errors.
struct Program {
  std::vector<asm85::Segment> segments;
  std::size_t bytes = 0;
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};
Program LoadProgram(std::string_view text, SourceKind kind, CpuModel model);

// `store`, when given, is a store in memory to run the case on, left as
// an earlier case left it (a thread grading many submissions keeps one:
// filling its 65,536 cells anew then costs no allocation); nullptr: a
// store of the case's own.
CaseResult RunCase(const Task& task, const Program& program, std::size_t caseIndex, uint64_t seed,
                   engine::MemoryPrefStore* store = nullptr);

// Loads and runs every case. `problem`, when not empty, is why the
// submission could not even be read (it then scores 0 with that reason).
SubmissionResult GradeSubmission(const Task& task, std::string name, std::string_view text, uint64_t seed,
                                 std::string problem = {}, engine::MemoryPrefStore* store = nullptr);

// The address a case's RET returns to when the entry was CALLed: the
// monitor's, 0000H.
inline constexpr uint16_t kReturnAddress = 0x0000;

}  // namespace grade

// A grading task: what to run, how, and what each case expects. Read from a
// task file's tree (tree.h) by ReadTask, which checks everything a run
// needs to be sure of (every key known, every byte a byte, every case with
// something to expect) and names the line of the first problem.
//
// Numbers that name an address, a byte or a port are hexadecimal as the
// kits write them, with or without a trailing H ("2050H", "3E", "80h"); a
// byte list is bytes separated by blanks ("9A 87").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grade/tree.h"
#include "isa/opcodes.h"

namespace grade {

// How a run may end well; a task allows one or more.
enum StopKind : uint8_t { kStopHlt = 1, kStopRst1 = 2, kStopRst5 = 4, kStopRet = 8 };

enum class Fill : uint8_t { kZero, kRandom };

// Bytes at consecutive addresses (a byte list under its first address).
struct ByteBlock {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

struct AddressRange {
  uint16_t from = 0, to = 0;  // inclusive
};

// The registers and flags a case sets or expects. Pairs and SP are 16-bit;
// the flags are 0 or 1.
enum class Reg : uint8_t { kA, kB, kC, kD, kE, kH, kL, kBC, kDE, kHL, kSP, kS, kZ, kAC, kP, kCY };
struct RegValue {
  Reg reg = Reg::kA;
  uint16_t value = 0;
};
std::string_view RegName(Reg r);
inline bool IsFlag(Reg r) { return r >= Reg::kS; }
inline bool IsWide(Reg r) { return r >= Reg::kBC && r <= Reg::kSP; }

// A count the run must meet: "<= 500", "< 500", ">= 10", "> 10", "= 42",
// "42", or "3072000 +- 1%" / "100 +- 5".
struct CountCheck {
  enum class Op : uint8_t { kLe, kLt, kGe, kGt, kEq, kNear };
  Op op = Op::kEq;
  int64_t value = 0;
  double tolerance = 0;    // kNear: the allowed difference
  bool percent = false;    // tolerance is a percentage of value
  std::string text;        // as the task wrote it
  bool Holds(int64_t found) const;
};

struct PortBytes {
  uint8_t port = 0;
  std::vector<uint8_t> bytes;
};

struct Expect {
  std::vector<ByteBlock> mem;
  std::vector<RegValue> regs;  // registers, pairs and flags (expect.regs and expect.flags)
  std::vector<PortBytes> out;
  std::optional<CountCheck> steps;
  std::optional<CountCheck> tstates;
  // Boards at the stop, by name, as the bench shows them ({ leds = "A5" }).
  std::vector<std::pair<std::string, Node>> bench;
  bool Empty() const { return mem.empty() && regs.empty() && out.empty() && !steps && !tstates && bench.empty(); }
};

struct Case {
  std::string name;
  double points = 1;
  bool hidden = false;
  int line = 0;
  std::vector<ByteBlock> mem;
  std::vector<RegValue> regs;
  std::vector<PortBytes> ports;  // what IN of each port reads (one byte each)
  // Board inputs set before the run: "switches", "knob0".."knob7", "keyRC".
  std::vector<std::pair<std::string, std::string>> inputs;
  Expect expect;
};

struct Task {
  int format = 1;
  std::string id;
  std::string title;
  CpuModel model = CpuModel::kKit;
  uint16_t entry = 0x2000;
  uint8_t stops = kStopHlt;
  int64_t maxSteps = 100000;
  Fill fill = Fill::kZero;
  std::vector<AddressRange> writes;  // empty: any write
  bool limitWrites = false;
  // The bench every case runs with: a bench file's JSON (devices, wires,
  // inputs), empty for none. A task names its bench file (benchFile, a
  // path beside the task file, which the reader of files loads with
  // AttachBench) or holds it as a [task.bench] table.
  std::string bench;
  std::string benchFile;
  int benchLine = 0;
  std::vector<Case> cases;

  double MaxScore() const;
  // The case's name as reports show it: a hidden case's own name may tell
  // its inputs, so reports call it "hidden case N" (N counting the hidden
  // cases from 1).
  std::string ShownName(std::size_t caseIndex) const;
};

// The longest run a task may ask for: past it a class would take hours.
inline constexpr int64_t kMaxStepsLimit = 100'000'000;
// Cases a task may hold.
inline constexpr std::size_t kMaxCases = 1000;

struct TaskError {
  int line = 0;  // 0: the source gave no line
  std::string message;
};

struct TaskRead {
  std::optional<Task> task;
  TaskError error;
  bool ok() const { return task.has_value(); }
};

TaskRead ReadTask(const Node& root);

// Puts the bench file's JSON into the task, after checking it and every
// case's board inputs and expected boards against it; the error (at the
// line of the bench or of the case) when they do not fit.
std::optional<TaskError> AttachBench(Task& task, std::string json);

// The hexadecimal forms of the task file, each false on a malformed text.
bool ParseHexNumber(std::string_view text, uint32_t max, uint32_t& out);
bool ParseByteList(std::string_view text, std::vector<uint8_t>& out);
// "2052H..2053H" or one address "2052H".
bool ParseRange(std::string_view text, AddressRange& out);
bool ParseCountCheck(std::string_view text, CountCheck& out);

// "2052H" and "3E" as reports write them.
std::string AddressText(uint16_t a);
std::string ByteText(uint8_t b);
std::string BytesText(const std::vector<uint8_t>& bytes);

}  // namespace grade

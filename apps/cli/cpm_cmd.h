#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace cli {

// `kit85 cpm FILE.COM [--max-steps N]` (registered by RegisterCpm, see
// command_line.h): runs a CP/M program on the exact 8085 (see
// i8085/cpm_board.h); its output on `out`, the counts and any problem on
// `err`. Exit 0 when the program ends by a warm boot, 1 past the step
// limit, on a HLT or for a file it cannot run.
int RunCpm(const std::string& path, uint64_t maxSteps, std::ostream& out, std::ostream& err);

// The step limit when --max-steps is not given: a few seconds of the
// exact model; the long public exercisers need more.
inline constexpr uint64_t kCpmDefaultMaxSteps = 1'000'000'000;

}  // namespace cli

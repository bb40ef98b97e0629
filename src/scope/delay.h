// The delay calculator: the T-states of a loop of the program in memory,
// the time they take at 3.072 MHz, and the count that gives a wanted
// delay, as lab manuals work them out.
//
// The loop is the instructions from `from` to `to`, `to` being the
// instruction that closes it (JNZ back to `from`, as a rule). A pass
// counts the closing jump as taken, and any other conditional instruction
// inside as not taken; the last pass falls through the closing jump, which
// costs its not-taken T-states instead. When the instruction just before
// the loop loads the register the loop counts down (MVI C,N before DCR C;
// LXI B,N before DCX B), its T-states are the setup, and the whole delay
// of a count N is
//
//     setup + N x pass - (taken - not taken of the closing jump).
//
// For a count that one register cannot hold, the nested form with two
// registers: an outer count M around the inner loop, the outer body being
// MVI inner, the inner loop, DCR outer, JNZ outer.
#pragma once

#include <cstdint>
#include <string>

class Dat;

namespace scope {

inline constexpr double kClockHz = 3'072'000;

// The loop's working as one JSON object on one line:
// {"from","to","instructions":[{"at","text","t"}],"pass","passUs","last",
//  "counter","setup","wantedMs","count","totalT","totalMs","nested":
//  {"outer","inner","totalT","totalMs"}|null} or {"error":TEXT}. A wanted
// delay of 0 or less asks for no count.
std::string DelayJson(Dat& memory, uint16_t from, uint16_t to, double wantedMs);

}  // namespace scope

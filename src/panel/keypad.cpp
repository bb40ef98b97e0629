#include "panel/keypad.h"

namespace panel {

namespace {

constexpr KeyInfo kKeys[] = {
    {"Reset", "RESET", "r", "Reset: ends a run, shows address 0000 and its byte"},
    {"Relocate", "ADDR", "l", "New address: clears the fields to ---- -- for a new address"},
    {"keyC", "C", "C", "Hex digit C"},
    {"keyD", "D", "D", "Hex digit D"},
    {"keyE", "E", "E", "Hex digit E"},
    {"keyF", "F", "F", "Hex digit F"},
    {"ResetRunning", "CLR RST", "z", "Reset and clear: ends a run, shows 0000 00 in the normal digits"},
    {"clearto00", "DATA 00", "Delete", "Data to 00: stored at the next NEXT or PREV"},
    {"key8", "8", "8", "Hex digit 8"},
    {"key9", "9", "9", "Hex digit 9"},
    {"keyA", "A", "A", "Hex digit A"},
    {"keyB", "B", "B", "Hex digit B"},
    {"GO", "GO", "g", "GO: then type the start address"},
    {"Pre", "PREV", "Backspace", "Previous: stores the byte, goes to the previous address"},
    {"key4", "4", "4", "Hex digit 4"},
    {"key5", "5", "5", "Hex digit 5"},
    {"key6", "6", "6", "Hex digit 6"},
    {"key7", "7", "7", "Hex digit 7"},
    {"Fill", "EXEC", "x", "Execute: runs from the address typed after GO"},
    {"next", "NEXT", "Enter", "Next: accepts the address, or stores the byte and goes to the next address"},
    {"key0", "0", "0", "Hex digit 0"},
    {"key1", "1", "1", "Hex digit 1"},
    {"key2", "2", "2", "Hex digit 2"},
    {"key3", "3", "3", "Hex digit 3"},
    {"SingleStepGo", "SS GO", "s", "Single step: starts at the address in the address field"},
    {"snglnext", "STEP", "t", "Step: executes one instruction"},
    {"stopSinglestep", "SS END", "q", "End single step"},
    {"StopExecution", "STOP", "Escape", "Stop: stops a running program where it is"},
};

constexpr const char* kFlagNames[] = {"S", "Z", "AC", "P", "CY"};

}  // namespace

std::span<const KeyInfo> Keypad() { return kKeys; }
std::span<const char* const> FlagNames() { return kFlagNames; }

}  // namespace panel

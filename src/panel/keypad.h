// The keypad of the front panel, as one table: each key's button id (the
// name the kit presses it by), the caption on its cap, the keyboard
// shortcut of the page (a key name as KeyboardEvent.key gives it), and a
// line of help. The page builds its keypad, its keyboard map and its list
// of shortcuts from this table; the kit's own handlers are bound by id in
// kit_app.cpp.
#pragma once

#include <span>

namespace panel {

struct KeyInfo {
  const char* id;
  const char* cap;
  const char* shortcut;
  const char* help;
};

// Row by row, six keys a row, as the keypad is laid out; the last row has
// four keys, SS GO and STOP twice as wide.
std::span<const KeyInfo> Keypad();

// The names of the five flags, in the order of the flag label's lines.
std::span<const char* const> FlagNames();

}  // namespace panel

#include "panel/segments.h"

#include <array>
#include <string_view>

namespace panel {

namespace {

constexpr uint8_t Mask(std::string_view segments) {
  uint8_t m = 0;
  for (char c : segments) m |= static_cast<uint8_t>(1u << (c - 'a'));
  return m;
}

struct Glyph {
  char ch;
  uint8_t mask;
};

constexpr Glyph kDigitFont[] = {
    {'0', Mask("abcdef")}, {'1', Mask("bc")},     {'2', Mask("abdeg")},  {'3', Mask("abcdg")},
    {'4', Mask("bcfg")},   {'5', Mask("acdfg")},  {'6', Mask("acdefg")}, {'7', Mask("abc")},
    {'8', Mask("abcdefg")}, {'9', Mask("abcdfg")}, {'A', Mask("abcefg")}, {'B', Mask("cdefg")},
    {'C', Mask("adef")},   {'D', Mask("bcdeg")},  {'E', Mask("adefg")},  {'F', Mask("aefg")},
    {'a', Mask("abcdeg")}, {'b', Mask("cdefg")},  {'c', Mask("deg")},    {'d', Mask("bcdeg")},
    {'e', Mask("abdefg")}, {'f', Mask("aefg")},   {'-', Mask("g")},      {'_', Mask("d")},
    {'=', Mask("dg")},     {'r', Mask("eg")},     {'R', Mask("eg")},     {'J', Mask("bcde")},
    {'j', Mask("bcd")},    {'O', Mask("abcdef")}, {'o', Mask("cdeg")},   {'K', Mask("acefg")},
    {'k', Mask("acefg")},  {'N', Mask("ceg")},    {'n', Mask("ceg")},    {'G', Mask("acdef")},
    {'g', Mask("abcdfg")}, {'H', Mask("bcefg")},  {'h', Mask("cefg")},   {'I', Mask("ef")},
    {'i', Mask("c")},      {'L', Mask("def")},    {'l', Mask("ef")},     {'P', Mask("abefg")},
    {'p', Mask("abefg")},  {'S', Mask("acdfg")},  {'s', Mask("acdfg")},  {'U', Mask("bcdef")},
    {'u', Mask("cde")},    {'T', Mask("defg")},   {'t', Mask("defg")},   {'Y', Mask("bcdfg")},
    {'y', Mask("bcdfg")},  {'q', Mask("abcfg")},  {'Q', Mask("abcfg")},
};

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> t{};
  for (const Glyph& g : kDigitFont) t[static_cast<unsigned char>(g.ch)] = g.mask;
  return t;
}

constexpr std::array<uint8_t, 256> kDigitTable = MakeTable();

}  // namespace

uint8_t DigitFontSegments(char ch) { return kDigitTable[static_cast<unsigned char>(ch)]; }

}  // namespace panel

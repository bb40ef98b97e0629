// Numbers as text without the C library's printf: the page's code is
// smaller without it (some 8 KB of formatting code before compression).
//
// FixedText and GeneralText give exactly what "%.Nf" and "%.Ng" give: the
// double's exact decimal value, rounded half to even at the last digit
// kept; "inf", "nan" and the sign of minus zero as printf writes them.
#pragma once

#include <cstdint>
#include <string>

namespace numtext {

// "%.<decimals>f".
std::string FixedText(double v, int decimals);
// "%.<precision>g" (a precision of 0 counts as 1).
std::string GeneralText(double v, int precision);
// v's low `width` hexadecimal digits, with leading zeros: "%0<width>X"
// of a v that fits in them, or "%0<width>x" when `upper` is false.
std::string HexText(uint32_t v, int width, bool upper = true);
// "\\u" and four lowercase digits: a JSON escape of a character below 80h.
void AppendUnicodeEscape(std::string& out, unsigned c);

}  // namespace numtext

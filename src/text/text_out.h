// The kit's text is one byte a character (Latin-1); these turn it into
// UTF-8 and JSON strings at the edges.
#pragma once

#include <string>
#include <string_view>

namespace textout {

std::string Utf8(std::string_view latin1);
// Back from UTF-8; false when the text is not UTF-8 or holds a character
// above U+00FF.
bool Latin1(std::string_view utf8, std::string& out);
// A JSON string literal of the text, quotes included.
std::string Json(std::string_view latin1);

}  // namespace textout

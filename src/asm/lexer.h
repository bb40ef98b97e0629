// The tokens of one line of assembly source, and the text helpers the
// assembler's messages use. Internal to the assembler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm85::detail {

inline char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Names: a letter, _ ? @ or . first, then those and digits.
inline bool IsNameStart(char c) { return IsAlpha(c) || c == '_' || c == '?' || c == '@' || c == '.'; }
inline bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string UpperCopy(std::string_view s);
// "0FFH", "2000H": at least minDigits digits, a leading 0 before a letter.
std::string HexText(uint64_t v, int minDigits);
// "300 (12CH)", "-5": a value as an error message shows it.
std::string ValueText(int64_t v);
// "2000": four digits, no suffix.
std::string Hex4(uint32_t v);
// "3E".
std::string Hex2(uint8_t v);

// Tokens of one line

enum class Tok : uint8_t {
  kEnd,
  kNumber,
  kString,
  kWord,
  kDollar,
  kLParen,
  kRParen,
  kComma,
  kColon,
  kPlus,
  kMinus,
  kStar,
  kSlash,
};

struct Token {
  Tok kind = Tok::kEnd;
  int col = 0;          // from 1, in characters
  std::size_t pos = 0;  // byte offset in the line
  std::string_view text;
  int64_t value = 0;    // kNumber
  std::string str;      // kWord: the name in uppercase; kString: the characters
};

struct Diag {
  int line;
  int col;
  std::string message;
};

// Splits a line into tokens up to its comment into out. On a character that
// starts no token, or a malformed number or string, adds the error to diags
// and returns false.
bool Tokenize(std::string_view line, int lineNo, std::vector<Token>& out, std::vector<Diag>& diags);

}  // namespace asm85::detail

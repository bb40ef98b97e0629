#include "asm/lexer.h"

#include <algorithm>

namespace asm85::detail {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Splits a line into tokens up to its comment. On a character that starts no
// token, or a malformed number or string, reports it and returns false.
class Lexer {
 public:
  Lexer(std::string_view line, int lineNo, std::vector<Diag>& diags) : line_(line), lineNo_(lineNo), diags_(diags) {}

  bool Run(std::vector<Token>& out) {
    out.clear();
    std::size_t i = 0;
    int col = 1;
    const auto advance = [&](std::size_t n) {
      for (std::size_t k = 0; k < n && i < line_.size(); ++k, ++i) {
        if ((static_cast<unsigned char>(line_[i]) & 0xC0) != 0x80) ++col;
      }
    };
    while (i < line_.size()) {
      const char c = line_[i];
      if (IsBlank(c)) {
        advance(1);
        continue;
      }
      if (c == ';') break;
      Token t;
      t.col = col;
      t.pos = i;
      if (IsDigit(c)) {
        std::size_t j = i;
        while (j < line_.size() && (IsAlpha(line_[j]) || IsDigit(line_[j]))) ++j;
        t.kind = Tok::kNumber;
        t.text = line_.substr(i, j - i);
        std::string problem;
        if (!DecodeNumber(t.text, t.value, problem)) return Fail(col, problem);
        advance(j - i);
      } else if (IsNameStart(c)) {
        std::size_t j = i;
        while (j < line_.size() && IsNameChar(line_[j])) ++j;
        t.kind = Tok::kWord;
        t.text = line_.substr(i, j - i);
        t.str = UpperCopy(t.text);
        advance(j - i);
      } else if (c == '\'' || c == '"') {
        // '' inside '...' is one quote (and "" inside "...").
        std::size_t j = i + 1;
        std::string s;
        bool closed = false;
        while (j < line_.size()) {
          if (line_[j] == c) {
            if (j + 1 < line_.size() && line_[j + 1] == c) {
              s += c;
              j += 2;
              continue;
            }
            closed = true;
            ++j;
            break;
          }
          s += line_[j];
          ++j;
        }
        if (!closed) return Fail(col, std::string("string without its closing ") + c);
        t.kind = Tok::kString;
        t.text = line_.substr(i, j - i);
        t.str = std::move(s);
        advance(j - i);
      } else {
        switch (c) {
          case '$':
            if (i + 1 < line_.size() && (IsDigit(line_[i + 1]) || (Upper(line_[i + 1]) >= 'A' && Upper(line_[i + 1]) <= 'F'))) {
              std::size_t j = i + 1;
              while (j < line_.size() && IsNameChar(line_[j])) ++j;
              if (j - i <= 5 && std::all_of(line_.begin() + i + 1, line_.begin() + j, [](char d) {
                    return IsDigit(d) || (Upper(d) >= 'A' && Upper(d) <= 'F');
                  })) {
                return Fail(col, "write a hexadecimal number as 0" + UpperCopy(line_.substr(i + 1, j - i - 1)) +
                                     "H or 0x" + UpperCopy(line_.substr(i + 1, j - i - 1)) + "; $ is the current address");
              }
            }
            t.kind = Tok::kDollar;
            break;
          case '(': t.kind = Tok::kLParen; break;
          case ')': t.kind = Tok::kRParen; break;
          case ',': t.kind = Tok::kComma; break;
          case ':': t.kind = Tok::kColon; break;
          case '+': t.kind = Tok::kPlus; break;
          case '-': t.kind = Tok::kMinus; break;
          case '*': t.kind = Tok::kStar; break;
          case '/': t.kind = Tok::kSlash; break;
          default: {
            const unsigned char u = static_cast<unsigned char>(c);
            std::string shown = u >= 0x20 && u < 0x7F ? "'" + std::string(1, c) + "'" : "character " + HexText(u, 2);
            return Fail(col, "unexpected " + shown + ": expected a label, a mnemonic, an operand or a ; comment");
          }
        }
        t.text = line_.substr(i, 1);
        advance(1);
      }
      out.push_back(std::move(t));
    }
    return true;
  }

 private:
  bool Fail(int col, std::string message) {
    diags_.push_back(Diag{lineNo_, col, std::move(message)});
    return false;
  }

  // 10, 10D, 0FFH, 0x1F, 1010B, 17O, 17Q.
  static bool DecodeNumber(std::string_view t, int64_t& value, std::string& problem) {
    const std::string u = UpperCopy(t);
    int base = 10;
    std::string_view digits = u;
    if (u.size() > 2 && u[0] == '0' && u[1] == 'X') {
      base = 16;
      digits = std::string_view(u).substr(2);
    } else {
      switch (u.back()) {
        case 'H': base = 16; break;
        case 'B': base = 2; break;
        case 'O':
        case 'Q': base = 8; break;
        case 'D': base = 10; break;
        default: base = 0; break;
      }
      if (base != 0) {
        digits = std::string_view(u).substr(0, u.size() - 1);
      } else {
        base = 10;
      }
    }
    if (digits.empty()) {
      problem = "number " + std::string(t) + " has no digits";
      return false;
    }
    const char* kind = base == 16 ? "hexadecimal" : base == 2 ? "binary" : base == 8 ? "octal" : "decimal";
    value = 0;
    for (char d : digits) {
      int v = IsDigit(d) ? d - '0' : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : 99;
      if (v >= base) {
        problem = std::string(t) + " is not a number: '" + std::string(1, d) + "' is no " + kind + " digit";
        if (base == 10 && v < 16) problem += " (a hexadecimal number ends in H: " + std::string(t) + "H)";
        return false;
      }
      value = value * base + v;
      if (value > 0xFFFFFFFFLL) {
        problem = "number " + std::string(t) + " is too large";
        return false;
      }
    }
    return true;
  }

  std::string_view line_;
  int lineNo_;
  std::vector<Diag>& diags_;
};

}  // namespace


std::string UpperCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string HexText(uint64_t v, int minDigits) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kHexDigits[v & 15]);
    v >>= 4;
  } while (v != 0);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  if (digits[0] > '9') digits.insert(digits.begin(), '0');
  return digits + "H";
}

std::string ValueText(int64_t v) {
  if (v < 0) return std::to_string(v);
  return std::to_string(v) + " (" + HexText(static_cast<uint64_t>(v), 2) + ")";
}

std::string Hex4(uint32_t v) {
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i) {
    out[i] = kHexDigits[v & 15];
    v >>= 4;
  }
  return out;
}

std::string Hex2(uint8_t v) { return std::string{kHexDigits[v >> 4], kHexDigits[v & 15]}; }

bool Tokenize(std::string_view line, int lineNo, std::vector<Token>& out, std::vector<Diag>& diags) {
  return Lexer(line, lineNo, diags).Run(out);
}

}  // namespace asm85::detail

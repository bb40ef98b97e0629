#include "grade/tree.h"

#include <cstdlib>

namespace grade {

std::string_view Node::KindName() const {
  switch (kind) {
    case Kind::kTable: return "a table";
    case Kind::kArray: return "an array";
    case Kind::kString: return "a string";
    case Kind::kInteger: return "an integer";
    case Kind::kFloat: return "a number";
    case Kind::kBool: return "a boolean";
    default: return "a date or time";
  }
}

namespace {

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : s_(text) {}

  bool Document(Node& out) {
    if (!Value(out, 0)) return false;
    Blanks();
    if (i_ != s_.size()) return Fail("text after the value");
    return true;
  }
  std::string error;

 private:
  static constexpr int kMaxDepth = 64;

  bool Fail(const std::string& why) {
    if (error.empty()) error = why + " at character " + std::to_string(i_ + 1);
    return false;
  }
  void Blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return Fail("unknown word");
    i_ += word.size();
    return true;
  }

  bool Value(Node& out, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deeply");
    Blanks();
    if (i_ >= s_.size()) return Fail("a value missing");
    const char c = s_[i_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = Node::Kind::kString;
      return String(out.text);
    }
    if (c == 't' || c == 'f') {
      out.kind = Node::Kind::kBool;
      out.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      out.kind = Node::Kind::kOther;
      return Literal("null");
    }
    return Number(out);
  }

  bool Object(Node& out, int depth) {
    out.kind = Node::Kind::kTable;
    ++i_;
    Blanks();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      Blanks();
      if (i_ >= s_.size() || s_[i_] != '"') return Fail("a key expected");
      std::string key;
      if (!String(key)) return false;
      Blanks();
      if (i_ >= s_.size() || s_[i_] != ':') return Fail("':' expected");
      ++i_;
      Node v;
      if (!Value(v, depth + 1)) return false;
      out.members.emplace_back(std::move(key), std::move(v));
      Blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') {
        ++i_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool Array(Node& out, int depth) {
    out.kind = Node::Kind::kArray;
    ++i_;
    Blanks();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      Node v;
      if (!Value(v, depth + 1)) return false;
      out.items.push_back(std::move(v));
      Blanks();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') {
        ++i_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(uint32_t& v) {
    if (i_ + 4 > s_.size()) return Fail("a short \\u escape");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = HexValue(s_[i_++]);
      if (d < 0) return Fail("a bad \\u escape");
      v = v * 16 + static_cast<uint32_t>(d);
    }
    return true;
  }
  static void Utf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  bool String(std::string& out) {
    ++i_;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(i_, 2) == "\\u") {
            i_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(cp, out);
          break;
        }
        default: return Fail("a bad escape");
      }
    }
    return Fail("an unterminated string");
  }

  bool Number(Node& out) {
    const std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    bool fraction = false;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c >= '0' && c <= '9') {
        ++i_;
      } else if (c == '.' || c == 'e' || c == 'E' || ((c == '+' || c == '-') && (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E'))) {
        fraction = true;
        ++i_;
      } else {
        break;
      }
    }
    const std::string digits(s_.substr(start, i_ - start));
    if (digits.empty() || digits == "-") return Fail("a value expected");
    char* end = nullptr;
    if (!fraction) {
      out.kind = Node::Kind::kInteger;
      out.integer = std::strtoll(digits.c_str(), &end, 10);
    } else {
      out.kind = Node::Kind::kFloat;
      out.number = std::strtod(digits.c_str(), &end);
    }
    if (end != digits.c_str() + digits.size()) return Fail("a malformed number");
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Node> ParseJsonTree(std::string_view text, std::string* error) {
  JsonReader r(text);
  Node root;
  if (!r.Document(root)) {
    if (error != nullptr) *error = r.error;
    return std::nullopt;
  }
  return root;
}

}  // namespace grade

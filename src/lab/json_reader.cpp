#include "lab/json_reader.h"


namespace lab::json {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  std::string Document(Value& out) {
    Blanks();
    if (!ParseValue(out, 0)) return error_;
    Blanks();
    if (i_ != t_.size()) return Where("text after the value");
    return {};
  }

 private:
  std::string Where(const std::string& what) { return what + " at character " + std::to_string(i_ + 1); }
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = Where(what);
    return false;
  }
  void Blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool Word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return Fail("an unknown word");
    i_ += w.size();
    return true;
  }
  bool ParseValue(Value& v, int depth) {
    if (depth > 64) return Fail("nesting too deep");
    if (i_ >= t_.size()) return Fail("a value missing");
    const char c = t_[i_];
    if (c == '{') return ParseObject(v, depth);
    if (c == '[') return ParseArray(v, depth);
    if (c == '"') {
      v.kind = Value::kString;
      return ParseString(v.text);
    }
    if (c == 't' || c == 'f') {
      v.kind = Value::kBool;
      v.boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') return Word("null");
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(v);
    return Fail("an unexpected character");
  }
  // The value is worked out by hand (a bench file's numbers are small
  // whole numbers; a fraction or an exponent is read near enough).
  bool ParseNumber(Value& v) {
    bool negative = false;
    if (t_[i_] == '-') negative = true, ++i_;
    double value = 0;
    auto digits = [this](double& into, double& scale) {
      const std::size_t s = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
        into = into * 10 + (t_[i_] - '0');
        scale *= 10;
        ++i_;
      }
      return i_ > s;
    };
    double ignore = 1;
    if (!digits(value, ignore)) return Fail("a number without digits");
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      double fraction = 0, scale = 1;
      if (!digits(fraction, scale)) return Fail("a number without digits after its point");
      value += fraction / scale;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      bool down = false;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) down = t_[i_] == '-', ++i_;
      double exponent = 0;
      if (!digits(exponent, ignore)) return Fail("a number without digits in its exponent");
      for (int k = 0; k < static_cast<int>(exponent) && k < 400; ++k) value = down ? value / 10 : value * 10;
    }
    v.kind = Value::kNumber;
    v.number = negative ? -value : value;
    return true;
  }
  bool ParseString(std::string& out) {
    ++i_;
    while (i_ < t_.size()) {
      const char c = t_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) break;
      const char e = t_[i_++];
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
          if (i_ + 4 > t_.size()) return Fail("a short \\u escape");
          unsigned cp = 0;
          for (int k = 0; k < 4; ++k) {
            const char h = t_[i_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
            else return Fail("a bad \\u escape");
          }
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        default: return Fail("an unknown escape");
      }
    }
    return Fail("a string without its end");
  }
  bool ParseArray(Value& v, int depth) {
    v.kind = Value::kArray;
    ++i_;
    Blanks();
    if (i_ < t_.size() && t_[i_] == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      Blanks();
      v.items.emplace_back();
      if (!ParseValue(v.items.back(), depth + 1)) return false;
      Blanks();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == ']') {
        ++i_;
        return true;
      }
      return Fail("a list without , or ]");
    }
  }
  bool ParseObject(Value& v, int depth) {
    v.kind = Value::kObject;
    ++i_;
    Blanks();
    if (i_ < t_.size() && t_[i_] == '}') {
      ++i_;
      return true;
    }
    for (;;) {
      Blanks();
      if (i_ >= t_.size() || t_[i_] != '"') return Fail("a member without its name");
      std::string key;
      if (!ParseString(key)) return false;
      Blanks();
      if (i_ >= t_.size() || t_[i_] != ':') return Fail("a member without :");
      ++i_;
      Blanks();
      Value member;
      if (!ParseValue(member, depth + 1)) return false;
      v.members.emplace_back(std::move(key), std::move(member));
      Blanks();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == '}') {
        ++i_;
        return true;
      }
      return Fail("an object without , or }");
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
  std::string error_;
};

}  // namespace

std::string Parse(std::string_view text, Value& out) {
  out = Value();
  return Reader(text).Document(out);
}

}  // namespace lab::json

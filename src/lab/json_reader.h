// A small JSON reader for the bench file: objects (members in their
// order), arrays, strings (escapes, \u of the Basic Multilingual Plane as
// UTF-8), numbers, true, false and null. Deeper than 64 levels is refused.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lab::json {

struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;

  // A member of an object; nullptr when there is none (or this is no object).
  const Value* Get(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
};

// "" when `text` is one JSON value (blanks around it allowed), else what
// is wrong and where.
std::string Parse(std::string_view text, Value& out);

}  // namespace lab::json

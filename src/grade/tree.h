// A task file as a plain tree of values, each with the line it stands on.
// The command line reads TOML into it (apps/cli/grade_toml.cpp, with
// toml++); the page reads the TOML in JavaScript and hands the same tree
// over as JSON (ParseJsonTree). Everything the task means is read from the
// tree by one reader (task.h), so both see the same rules and messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grade {

struct Node {
  enum class Kind : uint8_t { kTable, kArray, kString, kInteger, kFloat, kBool, kOther };
  Kind kind = Kind::kTable;
  int line = 0;  // 0 when the source gives no lines
  std::string text;
  int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::vector<std::pair<std::string, Node>> members;  // a table's, in file order
  std::vector<Node> items;                            // an array's

  const Node* Find(std::string_view key) const {
    for (const auto& [k, v] : members)
      if (k == key) return &v;
    return nullptr;
  }
  // What the value is, for messages: "a string", "a table", ...
  std::string_view KindName() const;
};

// The tree as JSON text (a table an object, members in order).
std::string JsonOf(const Node& n);
// Whether `found` holds what `want` says: a table's members (only those
// it names), an array's items, equal strings (hexadecimal digits in either
// case), equal numbers and booleans.
bool Matches(const Node& want, const Node& found);

// JSON into a tree (no lines), read with the bench file's JSON reader
// (lab/json_reader.h): a whole number becomes an integer. On a malformed
// text, nullopt and *error says why.
std::optional<Node> ParseJsonTree(std::string_view text, std::string* error);

}  // namespace grade

#include "grade/tree.h"

#include <cmath>

#include "lab/json_reader.h"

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

Node NodeOf(const lab::json::Value& v) {
  Node n;
  switch (v.kind) {
    case lab::json::Value::kObject:
      n.kind = Node::Kind::kTable;
      for (const auto& [k, m] : v.members) n.members.emplace_back(k, NodeOf(m));
      break;
    case lab::json::Value::kArray:
      n.kind = Node::Kind::kArray;
      for (const lab::json::Value& i : v.items) n.items.push_back(NodeOf(i));
      break;
    case lab::json::Value::kString:
      n.kind = Node::Kind::kString;
      n.text = v.text;
      break;
    case lab::json::Value::kNumber:
      // JSON has one kind of number; TOML's integers come as whole ones.
      if (v.number == std::floor(v.number) && std::fabs(v.number) < 9e15) {
        n.kind = Node::Kind::kInteger;
        n.integer = static_cast<int64_t>(v.number);
      } else {
        n.kind = Node::Kind::kFloat;
        n.number = v.number;
      }
      break;
    case lab::json::Value::kBool:
      n.kind = Node::Kind::kBool;
      n.boolean = v.boolean;
      break;
    default:
      n.kind = Node::Kind::kOther;
  }
  return n;
}

}  // namespace

std::optional<Node> ParseJsonTree(std::string_view text, std::string* error) {
  lab::json::Value v;
  const std::string why = lab::json::Parse(text, v);
  if (!why.empty()) {
    if (error != nullptr) *error = why;
    return std::nullopt;
  }
  return NodeOf(v);
}

}  // namespace grade

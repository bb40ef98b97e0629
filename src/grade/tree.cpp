#include "grade/tree.h"

#include <cmath>

#include "lab/json_reader.h"
#include "text/number_text.h"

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

namespace {

void AppendJson(const Node& n, std::string& out) {
  switch (n.kind) {
    case Node::Kind::kTable:
      out += '{';
      for (std::size_t i = 0; i < n.members.size(); ++i) {
        if (i) out += ',';
        Node key;
        key.kind = Node::Kind::kString;
        key.text = n.members[i].first;
        AppendJson(key, out);
        out += ':';
        AppendJson(n.members[i].second, out);
      }
      out += '}';
      break;
    case Node::Kind::kArray:
      out += '[';
      for (std::size_t i = 0; i < n.items.size(); ++i) {
        if (i) out += ',';
        AppendJson(n.items[i], out);
      }
      out += ']';
      break;
    case Node::Kind::kString:
      out += '"';
      for (char c : n.text) {
        if (c == '"' || c == '\\') {
          out += '\\';
          out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 15];
          out += kHex[c & 15];
        } else {
          out += c;
        }
      }
      out += '"';
      break;
    case Node::Kind::kInteger: out += std::to_string(n.integer); break;
    case Node::Kind::kFloat: {
      // Whole numbers as integers; others with the digits a double needs.
      if (n.number == std::floor(n.number) && std::fabs(n.number) < 9e15) {
        out += std::to_string(static_cast<int64_t>(n.number));
      } else {
        std::string t = numtext::FixedText(n.number, 6);  // std::to_string's form
        while (!t.empty() && t.back() == '0') t.pop_back();
        out += t;
      }
      break;
    }
    case Node::Kind::kBool: out += n.boolean ? "true" : "false"; break;
    default: out += "null";
  }
}

bool IsNumber(const Node& n) { return n.kind == Node::Kind::kInteger || n.kind == Node::Kind::kFloat; }
double NumberOf(const Node& n) { return n.kind == Node::Kind::kInteger ? static_cast<double>(n.integer) : n.number; }

}  // namespace

std::string JsonOf(const Node& n) {
  std::string out;
  AppendJson(n, out);
  return out;
}

bool Matches(const Node& want, const Node& found) {
  if (IsNumber(want)) return IsNumber(found) && std::fabs(NumberOf(want) - NumberOf(found)) < 1e-9;
  if (want.kind != found.kind) return false;
  switch (want.kind) {
    case Node::Kind::kTable:
      for (const auto& [k, v] : want.members) {
        const Node* f = found.Find(k);
        if (f == nullptr || !Matches(v, *f)) return false;
      }
      return true;
    case Node::Kind::kArray:
      if (want.items.size() != found.items.size()) return false;
      for (std::size_t i = 0; i < want.items.size(); ++i)
        if (!Matches(want.items[i], found.items[i])) return false;
      return true;
    case Node::Kind::kString:
      if (want.text.size() != found.text.size()) return false;
      for (std::size_t i = 0; i < want.text.size(); ++i) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(want.text[i]) != up(found.text[i])) return false;
      }
      return true;
    case Node::Kind::kBool: return want.boolean == found.boolean;
    default: return true;
  }
}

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

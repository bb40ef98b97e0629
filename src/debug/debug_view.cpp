// The debugger as the page shows it and drives it: one JSON view of a
// 256-byte page of memory, the registers, flags and stacks, the
// breakpoints and the history, and a handful of named commands. Memory is
// read without creating a cell.
#include <string>

#include "text/text_out.h"
#include "monitor/exicuter.h"
#include "i8085/i8085.h"
#include "debug/debugger.h"
#include "panel/display.h"

namespace debug {

namespace {

// ADDR: one to four hexadecimal digits, either case.
bool ParseAddress(std::string_view text, uint16_t& out) {
  if (text.empty() || text.size() > 4) return false;
  int v = 0;
  for (char c : text) {
    const char u = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    if (!Hexconverter::IsHexDigit(u)) return false;
    v = v * 16 + Hexconverter::equiNum(u);
  }
  out = static_cast<uint16_t>(v);
  return true;
}

// The stack entries shown, from the top.
constexpr std::size_t kStackShown = 16;

}  // namespace

std::string Debugger::ViewJson(uint16_t page) const {
  page &= 0xFF00;
  std::string o = "{\"history\":" + std::to_string(history_.steps());
  o += ",\"message\":" + textout::Json(message_);
  o += ",\"running\":";
  o += x_.RunExecute ? "true" : "false";
  o += ",\"pointer\":" + std::to_string(x_.pointer);
  o += ",\"breakpoints\":[";
  bool first = true;
  for (uint16_t a : breakpoints_.List()) {
    if (!first) o += ',';
    first = false;
    o += std::to_string(a);
  }
  o += "],\"page\":" + std::to_string(page) + ",\"cells\":[";
  std::string changed;
  for (int i = 0; i < 256; ++i) {
    const uint16_t a = static_cast<uint16_t>(page + i);
    if (i) o += ',';
    o += textout::Json(dat_.PeekCell(a));
    if (Changed(a)) {
      if (!changed.empty()) changed += ',';
      changed += std::to_string(i);
    }
  }
  o += "],\"changed\":[" + changed + "]";
  const i8085::Registers* exact = x_.exactRegisters();
  o += ",\"model\":";
  o += exact ? "\"8085\"" : "\"kit\"";
  o += ",\"regs\":{";
  const std::pair<const char*, const ShortText*> regs[] = {{"A", &x_.A}, {"B", &x_.B}, {"C", &x_.C}, {"D", &x_.D},
                                                             {"E", &x_.E}, {"H", &x_.H}, {"L", &x_.L}};
  first = true;
  for (const auto& [name, text] : regs) {
    if (!first) o += ',';
    first = false;
    o += "\"" + std::string(name) + "\":" + textout::Json(*text);
  }
  o += "},\"flags\":{";
  const std::pair<const char*, int32_t> flags[] = {
      {"S", x_.Sign}, {"Z", x_.Zero}, {"AC", x_.AxCy}, {"P", x_.Par}, {"CY", x_.Car}};
  first = true;
  for (const auto& [name, v] : flags) {
    if (!first) o += ',';
    first = false;
    o += "\"" + std::string(name) + "\":" + std::to_string(v);
  }
  o += "}";
  if (exact) {
    // The exact model's stack: the words in memory from SP up.
    o += ",\"SP\":" + std::to_string(exact->sp) + ",\"stack\":[";
    for (std::size_t i = 0; i < kStackShown / 2; ++i) {
      const uint16_t at = static_cast<uint16_t>(exact->sp + 2 * i);
      if (i) o += ',';
      o += "{\"at\":" + std::to_string(at) + ",\"word\":" +
           textout::Json(dat_.PeekCell(static_cast<uint16_t>(at + 1)) + dat_.PeekCell(at)) + "}";
    }
    o += "]";
  } else {
    o += ",\"SP\":null,\"MPstack\":[";
    for (std::size_t i = 0; i < x_.MPstack.size() && i < kStackShown; ++i) {
      if (i) o += ',';
      o += textout::Json(x_.MPstack[x_.MPstack.size() - 1 - i]);
    }
    o += "],\"MPsize\":" + std::to_string(x_.MPstack.size()) + ",\"tem_pnt\":[";
    for (std::size_t i = 0; i < x_.tem_pnt.size() && i < kStackShown; ++i) {
      if (i) o += ',';
      o += std::to_string(x_.tem_pnt[x_.tem_pnt.size() - 1 - i]);
    }
    o += "],\"retsize\":" + std::to_string(x_.tem_pnt.size());
  }
  o += "}";
  return o;
}

bool Debugger::Command(std::string_view op, std::string_view arg) {
  chain_.Break();
  uint16_t a = 0;
  if (op == "back") {
    int n = 0;
    for (char c : arg) {
      if (c < '0' || c > '9' || n > 1000000) return false;
      n = n * 10 + (c - '0');
    }
    return Back(arg.empty() ? 1 : n) > 0;
  }
  if (op == "over") return Over();
  if (op == "runto") {
    if (!ParseAddress(arg, a)) {
      Say("Run to here takes an address of one to four hexadecimal digits.");
      return false;
    }
    return RunTo(a);
  }
  if (op == "break" || op == "unbreak" || op == "toggle") {
    if (!ParseAddress(arg, a)) {
      Say("A breakpoint takes an address of one to four hexadecimal digits.");
      return false;
    }
    if (op == "break") {
      breakpoints_.Set(a);
    } else if (op == "unbreak") {
      breakpoints_.Clear(a);
    } else {
      breakpoints_.Toggle(a);
    }
    Say("");
    return true;
  }
  if (op == "setreg") {
    const std::size_t eq = arg.find('=');
    if (eq == std::string_view::npos) return false;
    return SetRegister(arg.substr(0, eq), arg.substr(eq + 1));
  }
  if (op == "poke") {
    // A cell typed in the memory view, as NEXT stores one.
    const std::size_t eq = arg.find('=');
    std::string value(eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1));
    for (char& c : value)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    const bool byte = !value.empty() && value.size() <= 2 && Hexconverter::IsHexDigit(value[0]) &&
                      Hexconverter::IsHexDigit(value.back());
    if (eq == std::string_view::npos || !ParseAddress(arg.substr(0, eq), a) || !byte) {
      Say("A cell takes one or two hexadecimal digits.");
      return false;
    }
    dat_.save(Hexconverter::Tohexadecimal4D(a), value);
    Say("");
    return true;
  }
  return false;
}

}  // namespace debug

#include "scope/flag_work.h"

#include <string_view>
#include <vector>

#include "isa/opcodes.h"

namespace scope {

namespace {

enum class Kind { kAdd, kSub, kAnd, kOr, kDaa, kRotate, kCarry, kDad, kPsw, kNone };

// A JSON string of an ASCII text.
std::string JsonText(std::string_view t) {
  std::string s = "\"";
  for (char c : t) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

constexpr uint8_t kS = 0x80, kZ = 0x40, kAC = 0x10, kP = 0x04, kCY = 0x01;

Kind KindOf(uint8_t op, std::string_view name) {
  if (name == "ADD" || name == "ADC" || name == "ADI" || name == "ACI" || name == "INR") return Kind::kAdd;
  if (name == "SUB" || name == "SBB" || name == "SUI" || name == "SBI" || name == "CMP" || name == "CPI" ||
      name == "DCR")
    return Kind::kSub;
  if (name == "ANA" || name == "ANI") return Kind::kAnd;
  if (name == "ORA" || name == "ORI" || name == "XRA" || name == "XRI") return Kind::kOr;
  if (name == "DAA") return Kind::kDaa;
  if (name == "RLC" || name == "RRC" || name == "RAL" || name == "RAR") return Kind::kRotate;
  if (name == "STC" || name == "CMC") return Kind::kCarry;
  if (name == "DAD") return Kind::kDad;
  if (op == 0xF1) return Kind::kPsw;
  return Kind::kNone;
}

int Ones(unsigned v) {
  int n = 0;
  for (; v; v >>= 1) n += static_cast<int>(v & 1);
  return n;
}

std::string OnesText(int n) { return std::to_string(n) + (n == 1 ? " one" : " ones"); }

std::string Bits(unsigned v, int width) {
  std::string s;
  for (int i = width - 1; i >= 0; --i) {
    s += static_cast<char>('0' + ((v >> i) & 1));
    if (i == 4 || i == 8 || i == 12) s += ' ';
  }
  return s;
}

std::string Hex(unsigned v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = digits - 1; i >= 0; --i) s += kHex[(v >> (4 * i)) & 15];
  return s + "h";
}

struct Flag {
  const char* name;
  uint8_t bit;
  int value = -1;       // -1: left alone
  std::string rule;
};

class Json {
 public:
  void Row(const std::string& label, unsigned v, int width) {
    if (!rows_.empty()) rows_ += ',';
    rows_ += "[" + JsonText(label) + "," + JsonText(Bits(v, width)) + "," +
             JsonText(Hex(v, width / 4)) + "]";
  }
  void Step(const std::string& text) {
    if (!steps_.empty()) steps_ += ',';
    steps_ += JsonText(text);
  }
  std::string rows_, steps_;
};

// The name of the operand as the instruction names it.
std::string OperandName(const OpcodeInfo& info) {
  if (info.form == OperandForm::kD8) return "data";
  if (info.name == std::string_view("INR") || info.name == std::string_view("DCR")) return RegName(info.reg1);
  return RegName(info.reg1);
}

}  // namespace

std::optional<FlagWork> WorkOut(const FlagSnapshot& b, uint8_t fAfter, uint8_t aAfter) {
  const CpuModel model = b.kit ? CpuModel::kKit : CpuModel::kIntel8085;
  const OpcodeInfo& info = OpcodeTable(model)[b.opcode];
  if (!info.defined) return std::nullopt;
  const std::string_view name = info.name;
  const Kind kind = KindOf(b.opcode, name);
  if (kind == Kind::kNone) return std::nullopt;

  std::string instr = info.mnemonic;
  if (const std::size_t d = instr.find("d8"); d != std::string::npos) instr.replace(d, 2, Hex(b.operand & 0xFF, 2));

  const unsigned a = b.a, v = b.operand & 0xFF;
  const bool inc = name == "INR" || name == "DCR";
  const unsigned x = inc ? v : a;  // the byte that is worked on
  const unsigned y = inc ? 1 : v;
  const bool withCarry = name == "ADC" || name == "ACI" || name == "SBB" || name == "SBI";
  const unsigned cin = withCarry ? (b.f & kCY) : 0;
  const std::string xName = inc ? OperandName(info) : "A";
  const std::string yName = inc ? "1" : OperandName(info);

  Json j;
  Flag flags[5] = {{"S", kS, -1, {}}, {"Z", kZ, -1, {}}, {"AC", kAC, -1, {}}, {"P", kP, -1, {}}, {"CY", kCY, -1, {}}};
  Flag kit[5] = {flags[0], flags[1], flags[2], flags[3], flags[4]};
  auto set = [](Flag& fl, bool v, std::string rule) {
    fl.value = v ? 1 : 0;
    fl.rule = std::move(rule);
  };
  auto szp = [&](unsigned r) {
    set(flags[0], (r & 0x80) != 0, "bit 7 of the result");
    set(flags[1], r == 0, r == 0 ? "the result is 0" : "the result is not 0");
    const int ones = Ones(r);
    set(flags[3], ones % 2 == 0, OnesText(ones) + " in the result: " + (ones % 2 ? "odd" : "even"));
  };

  switch (kind) {
    case Kind::kAdd: {
      const unsigned r = x + y + cin;
      const unsigned carries = ((x ^ y ^ r) >> 1 & 0x7F) | ((r >> 1) & 0x80);
      j.Row(xName, x, 8);
      j.Row(yName, y, 8);
      if (withCarry) j.Step("carry in: CY = " + std::to_string(cin));
      j.Row("carries", carries, 8);
      j.Row("result", r & 0xFF, 8);
      szp(r & 0xFF);
      set(flags[2], (carries >> 3) & 1, "carry out of bit 3");
      if (inc) {
        flags[4].rule = "left alone";
      } else {
        set(flags[4], (carries >> 7) & 1, "carry out of bit 7");
      }
      // The kit adds integers: its S, Z and P look at the unreduced sum.
      const unsigned sum = x + y + cin;
      set(kit[0], false, "the sign of the unreduced sum " + Hex(sum, 3) + ": an addition never sets it");
      set(kit[1], sum == 0, "the unreduced sum " + Hex(sum, 3) + (sum == 0 ? " is 0" : " is not 0"));
      set(kit[2], (x & 15) + (y & 15) + cin >= 16, "carry out of the low digit");
      const int ones = Ones(sum);
      set(kit[3], ones % 2 == 0, OnesText(ones) + " in the unreduced sum " + Hex(sum, 3));
      set(kit[4], sum >= 256, inc ? "the increment reaches 100h" : "the sum reaches 100h");
      break;
    }
    case Kind::kSub: {
      // The 8085 subtracts by adding the complement and the inverted
      // borrow: CY is the borrow, the adder's carry out of bit 7 inverted;
      // AC is the adder's carry out of bit 3, as it stands.
      const unsigned ny = ~y & 0xFF, c1 = 1 - cin;
      const unsigned r = x + ny + c1;
      const unsigned carries = ((x ^ ny ^ r) >> 1 & 0x7F) | ((r >> 1) & 0x80);
      j.Row(xName, x, 8);
      j.Row(yName, y, 8);
      j.Row("NOT " + yName, ny, 8);
      j.Step(std::string("carry in: ") + (withCarry ? "NOT CY = " : "") + std::to_string(c1));
      j.Row("carries", carries, 8);
      j.Row(name == "CMP" || name == "CPI" ? "result (A is kept)" : "result", r & 0xFF, 8);
      szp(r & 0xFF);
      set(flags[2], (carries >> 3) & 1, "carry out of bit 3 of the adder");
      if (inc) {
        flags[4].rule = "left alone";
      } else {
        set(flags[4], !((carries >> 7) & 1), "the borrow: carry out of bit 7 inverted");
      }
      const int d = static_cast<int>(x) - static_cast<int>(y) - static_cast<int>(cin);
      const unsigned m = static_cast<unsigned>(d < 0 ? -d : d);
      set(kit[0], d < 0, "set when the difference is negative, a borrow");
      set(kit[1], m == 0, "the difference's magnitude " + Hex(m, 2) + (m == 0 ? " is 0" : " is not 0"));
      set(kit[2], static_cast<int>(x & 15) - static_cast<int>(cin) - static_cast<int>(y & 15) < 0,
          "a borrow out of the low digit");
      const int ones = Ones(m);
      set(kit[3], ones % 2 == 0, OnesText(ones) + " in the magnitude " + Hex(m, 2));
      set(kit[4], d < 0, inc ? "the decrement goes below 0" : "a borrow");
      break;
    }
    case Kind::kAnd:
    case Kind::kOr: {
      const unsigned r = name[0] == 'A' ? (a & v) : name[0] == 'O' ? (a | v) : (a ^ v);
      j.Row("A", a, 8);
      j.Row(OperandName(info), v, 8);
      j.Row(std::string(name.substr(0, 2) == "AN" ? "AND" : name[0] == 'O' ? "OR" : "XOR"), r, 8);
      szp(r);
      set(flags[2], kind == Kind::kAnd, kind == Kind::kAnd ? "AND sets it" : "cleared");
      set(flags[4], false, "cleared");
      set(kit[0], false, "cleared by a logical operation");
      set(kit[1], r == 0, r == 0 ? "the result is 0" : "the result is not 0");
      set(kit[2], kind == Kind::kAnd, kind == Kind::kAnd ? "AND sets it" : "cleared");
      const int ones = Ones(r);
      set(kit[3], ones % 2 == 0, OnesText(ones) + " in the result");
      set(kit[4], false, "cleared");
      break;
    }
    case Kind::kDaa: {
      const bool ac = b.f & kAC, cy = b.f & kCY;
      unsigned corr = 0;
      j.Row("A", a, 8);
      if ((a & 15) > 9 || ac) {
        corr |= 0x06;
        j.Step(std::string("low digit ") + Hex(a & 15, 1) + ((a & 15) > 9 ? " is above 9" : ", AC is 1") + ": add 06h");
      } else {
        j.Step("low digit " + Hex(a & 15, 1) + " is 9 or less and AC is 0: no correction");
      }
      const bool high = a > 0x99 || cy;
      if (high) {
        corr |= 0x60;
        j.Step(std::string(a > 0x99 ? "A is above 99h" : "CY is 1") + ": add 60h, CY := 1");
      } else {
        j.Step("A is 99h or less and CY is 0: no correction of the high digit");
      }
      const unsigned r = a + corr;
      const unsigned carries = ((a ^ corr ^ r) >> 1 & 0x7F) | ((r >> 1) & 0x80);
      j.Row("correction", corr, 8);
      j.Row("carries", carries, 8);
      j.Row("result", r & 0xFF, 8);
      szp(r & 0xFF);
      set(flags[2], (carries >> 3) & 1, "carry out of bit 3 of the correction");
      set(flags[4], high, high ? "the high digit was corrected" : "no correction of the high digit");
      kit[0].rule = kit[1].rule = kit[3].rule = "left as they were";
      set(kit[2], (fAfter & kAC) != 0, "set by a low-digit correction, never cleared");
      set(kit[4], (fAfter & kCY) != 0, "set by a high-digit correction, never cleared");
      break;
    }
    case Kind::kRotate: {
      const bool cy = b.f & kCY;
      unsigned r = 0;
      bool out = false;
      if (name == "RLC") { out = a & 0x80; r = (a << 1 | a >> 7) & 0xFF; }
      if (name == "RRC") { out = a & 1; r = (a >> 1 | a << 7) & 0xFF; }
      if (name == "RAL") { out = a & 0x80; r = (a << 1 | (cy ? 1 : 0)) & 0xFF; }
      if (name == "RAR") { out = a & 1; r = a >> 1 | (cy ? 0x80 : 0); }
      j.Row("A", a, 8);
      j.Row("rotated", r, 8);
      for (int i : {0, 1, 2, 3}) flags[i].rule = "left alone";
      set(flags[4], out, name[1] == 'L' ? "the bit that left bit 7" : "the bit that left bit 0");
      break;
    }
    case Kind::kCarry: {
      for (int i : {0, 1, 2, 3}) flags[i].rule = "left alone";
      set(flags[4], name == "STC" ? true : !(b.f & kCY), name == "STC" ? "set" : "complemented");
      break;
    }
    case Kind::kDad: {
      const unsigned r = static_cast<unsigned>(b.hl) + b.operand;
      j.Row("H,L", b.hl, 16);
      j.Row(RegName(info.reg1), b.operand, 16);
      j.Row("sum", r & 0xFFFF, 16);
      for (int i : {0, 1, 2, 3}) flags[i].rule = "left alone";
      set(flags[4], r > 0xFFFF, "carry out of bit 15");
      break;
    }
    case Kind::kPsw: {
      j.Row("flags popped", fAfter, 8);
      for (Flag& f : flags) set(f, (fAfter & f.bit) != 0, "from the flag byte popped");
      break;
    }
    case Kind::kNone: break;
  }
  // Where the kit's rule is the 8085's, the kit's row is the 8085's row.
  if (b.kit && kind != Kind::kAdd && kind != Kind::kSub && kind != Kind::kAnd && kind != Kind::kOr &&
      kind != Kind::kDaa) {
    for (int i = 0; i < 5; ++i) kit[i] = flags[i];
  }
  if (b.kit && kind == Kind::kDaa) {
    for (int i : {0, 1, 3}) kit[i].value = -1;
  }

  std::string out = "{\"at\":" + std::to_string(b.at) + ",\"instr\":" + JsonText(instr) + ",\"model\":" +
                    (b.kit ? "\"kit\"" : "\"8085\"") + ",\"rows\":[" + j.rows_ + "],\"steps\":[" + j.steps_ +
                    "],\"flags\":[";
  for (int i = 0; i < 5; ++i) {
    const Flag& shown = b.kit ? kit[i] : flags[i];
    const int value = shown.value < 0 ? ((fAfter & shown.bit) ? 1 : 0) : ((fAfter & shown.bit) ? 1 : 0);
    if (i) out += ',';
    out += "{\"flag\":\"" + std::string(shown.name) + "\",\"value\":" + std::to_string(value) +
           ",\"kept\":" + (shown.value < 0 ? "true" : "false") + ",\"rule\":" +
           JsonText(shown.value < 0 && shown.rule.empty() ? "left alone" : shown.rule);
    if (b.kit) {
      const Flag& e = flags[i];
      const int ev = e.value < 0 ? ((b.f & e.bit) ? 1 : 0) : e.value;
      out += ",\"i8085\":" + std::to_string(ev) + ",\"rule8085\":" + JsonText(e.value < 0 ? "left alone" : e.rule);
    }
    out += '}';
  }
  out += "]}";
  FlagWork w;
  for (int i = 0; i < 5; ++i) {
    const bool on = flags[i].value < 0 ? (b.f & flags[i].bit) != 0 : flags[i].value != 0;
    if (on) w.f8085 = static_cast<uint8_t>(w.f8085 | flags[i].bit);
    const bool kitOn = kit[i].value < 0 ? (b.f & kit[i].bit) != 0 : kit[i].value != 0;
    if (kitOn) w.fKit = static_cast<uint8_t>(w.fKit | kit[i].bit);
  }
  w.before = b;
  w.f = fAfter;
  w.a = aAfter;
  w.json = std::move(out);
  return w;
}

}  // namespace scope

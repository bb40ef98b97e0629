// Two passes over the source. The first reads every line once into a
// statement (label, directive or instruction, operands parsed into
// expression trees), defines the labels and counts the bytes, which never
// depend on a value: every 8085 instruction has the length of its opcode.
// Only ORG and DS need their value in the first pass. Then the EQUs that
// refer forward are resolved, and the second pass evaluates every operand
// and places the bytes.
//
// Values are computed in 64-bit integers, not wrapped to 16 bits, so that a
// value out of range is reported instead of silently cut: MVI A,-1 is FFh,
// MVI A,300 is an error. SHR of a negative value shifts its 16-bit form.
#include "asm/assembler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "asm/lexer.h"
#include "asm/limits.h"
#include "text/number_text.h"

namespace asm85 {

using namespace detail;

namespace {

constexpr int kMaxDepth = 64;  // nesting of parentheses and unary operators

// ---------------------------------------------------------------------------
// Reserved words

enum class Directive : uint8_t { kNone, kOrg, kEqu, kSet, kDb, kDw, kDs, kEnd };

Directive DirectiveOf(std::string_view upper) {
  if (upper == "ORG") return Directive::kOrg;
  if (upper == "EQU") return Directive::kEqu;
  if (upper == "SET") return Directive::kSet;
  if (upper == "DB") return Directive::kDb;
  if (upper == "DW") return Directive::kDw;
  if (upper == "DS") return Directive::kDs;
  if (upper == "END") return Directive::kEnd;
  return Directive::kNone;
}

Reg RegisterOf(std::string_view upper) {
  for (int r = 0; r < static_cast<int>(Reg::kNoReg); ++r) {
    if (upper == RegName(static_cast<Reg>(r))) return static_cast<Reg>(r);
  }
  return Reg::kNoReg;
}

bool IsOperatorWord(std::string_view u) {
  static constexpr std::string_view kWords[] = {"MOD", "SHL", "SHR", "AND", "OR", "XOR", "NOT", "HIGH", "LOW",
                                                "EQ",  "NE",  "LT",  "LE",  "GT", "GE"};
  for (std::string_view w : kWords) {
    if (u == w) return true;
  }
  return false;
}

// Every opcode of one mnemonic, by its fixed operands.
struct Mnemonic {
  OperandForm form = OperandForm::kNone;
  std::array<std::array<int16_t, 11>, 11> code;  // [reg1][reg2]; -1 where there is none
  std::string regs1;                             // "B, D, H or PSW": the first operands it takes
  Mnemonic() {
    for (auto& row : code) row.fill(-1);
  }
};

struct InstructionSet {
  std::unordered_map<std::string, Mnemonic> byName;
  std::unordered_map<std::string, bool> otherModel;  // names only the other model has
};

std::string JoinRegs(const std::vector<Reg>& regs) {
  std::string out;
  for (std::size_t i = 0; i < regs.size(); ++i) {
    if (i) out += i + 1 == regs.size() ? " or " : ", ";
    out += RegName(regs[i]);
  }
  return out;
}

InstructionSet BuildSet(CpuModel model) {
  InstructionSet set;
  std::unordered_map<std::string, std::vector<Reg>> firsts;
  for (const OpcodeInfo& op : OpcodeTable(model)) {
    if (!op.defined) continue;
    Mnemonic& m = set.byName[op.name];
    m.form = op.form;
    const int r1 = op.form == OperandForm::kRst ? op.rst : static_cast<int>(op.reg1);
    m.code[r1][static_cast<int>(op.reg2)] = op.code;
    std::vector<Reg>& f = firsts[op.name];
    if (op.reg1 != Reg::kNoReg && std::find(f.begin(), f.end(), op.reg1) == f.end()) f.push_back(op.reg1);
  }
  for (auto& [name, regs] : firsts) set.byName[name].regs1 = JoinRegs(regs);
  const CpuModel other = model == CpuModel::kKit ? CpuModel::kIntel8085 : CpuModel::kKit;
  for (const OpcodeInfo& op : OpcodeTable(other)) {
    if (op.defined && !set.byName.count(op.name)) set.otherModel[op.name] = true;
  }
  return set;
}

const InstructionSet& SetOf(CpuModel model) {
  static const InstructionSet kit = BuildSet(CpuModel::kKit);
  static const InstructionSet intel = BuildSet(CpuModel::kIntel8085);
  return model == CpuModel::kKit ? kit : intel;
}

// ---------------------------------------------------------------------------
// Expressions

enum class Op : uint8_t {
  kNum,
  kSym,
  kHere,
  kNeg,
  kPos,
  kHigh,
  kLow,
  kNot,
  kMul,
  kDiv,
  kMod,
  kShl,
  kShr,
  kAdd,
  kSub,
  kEq,
  kNe,
  kLt,
  kLe,
  kGt,
  kGe,
  kAnd,
  kOr,
  kXor,
};

struct Node {
  Op op;
  int col;
  int32_t a = -1, b = -1;  // operands
  int64_t value = 0;       // kNum
  int32_t sym = -1;        // kSym
  int32_t height = 1;      // of the tree below it; evaluation recurses this deep
};

// A tree higher than this is refused when parsed, so that evaluating one
// never recurses deeper (a chain 1+1+1+... grows one level a term).
constexpr int kMaxHeight = 256;

enum class SymKind : uint8_t { kNone, kLabel, kEqu, kSet };

struct Symbol {
  std::string name;
  SymKind kind = SymKind::kNone;
  bool defined = false;  // has a value now
  bool everSet = false;  // a SET that pass 2 has reached
  int64_t value = 0;
  int line = 0;          // where it is defined
  int32_t equNode = -1;  // an EQU whose value is still to be found
  int equCol = 0;
};

struct Operand {
  int col = 0;
  bool isString = false;    // DB 'text'
  std::string text;         // the string
  Reg reg = Reg::kNoReg;    // a register operand
  int32_t node = -1;        // an expression
  std::string_view src;     // the operand as written
  bool bareDecimal = false; // a plain number of four or more decimal digits, no suffix
};

enum class StmtKind : uint8_t { kNone, kInstr, kOrg, kEqu, kSet, kDb, kDw, kDs, kEnd };

struct Statement {
  int line = 0;
  StmtKind kind = StmtKind::kNone;
  int opCol = 1;
  int32_t label = -1;       // symbol defined by the label field
  const Mnemonic* mn = nullptr;
  std::string mnName;
  int opcode = -1;          // chosen from the register operands in pass 1
  std::vector<Operand> operands;
  uint32_t address = 0;
  uint32_t size = 0;
  bool bad = false;         // an error in pass 1: no bytes in pass 2
  bool emitted = false;     // pass 2 placed its bytes
  std::vector<uint8_t> bytes;
  std::string_view text;    // the line as written
};

class Assembler {
 public:
  Assembler(std::string_view source, CpuModel model) : source_(source), set_(SetOf(model)) {}

  Assembly Run();

 private:
  // Pass 1.
  void ReadLine(std::string_view text, int lineNo);
  void Keep(Statement st, std::size_t nodeMark);
  bool ParseOperands(Statement& st, const std::vector<Token>& toks, std::size_t from);
  void DefineLabel(Statement& st, const Token& t);
  void ChooseOpcode(Statement& st);
  void ResolveEqus();

  // Pass 2.
  void Emit(Statement& st);

  // Expressions: parse tokens [i, end) of the current line.
  int32_t ParseExpr(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth);
  int32_t ParseLevel(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int level, int depth);
  int32_t ParseUnary(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth);
  int32_t ParsePrimary(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth);
  // -1 (reported) when the tree gets too high.
  int32_t AddNode(Node n) {
    if (n.a >= 0) n.height = std::max(n.height, nodes_[n.a].height + 1);
    if (n.b >= 0) n.height = std::max(n.height, nodes_[n.b].height + 1);
    if (n.height > kMaxHeight) {
      Error(n.col, "expression too long: at most " + std::to_string(kMaxHeight) + " operators deep");
      return -1;
    }
    nodes_.push_back(n);
    return static_cast<int32_t>(nodes_.size() - 1);
  }
  // A whole operand as one expression; -1 after an error (reported).
  int32_t OperandExpr(const std::vector<Token>& toks, std::size_t from, std::size_t to);

  // Evaluates a node. Returns false when a value is missing; with report,
  // each missing symbol and each fault is reported at its column.
  bool Eval(int32_t node, int64_t& out, bool report);

  int32_t SymbolIndex(const std::string& upper) {
    auto it = symbolIndex_.find(upper);
    if (it != symbolIndex_.end()) return it->second;
    symbols_.push_back(Symbol{upper});
    const int32_t idx = static_cast<int32_t>(symbols_.size() - 1);
    symbolIndex_.emplace(upper, idx);
    return idx;
  }

  void Error(int col, std::string message) { diags_.push_back(Diag{line_, col, std::move(message)}); }
  // Something the assembly takes as written, though it is likely a slip.
  void Warn(int col, std::string message) {
    if (warnings_.size() < kMaxErrors) warnings_.push_back(Diag{line_, col, std::move(message)});
  }
  // The operand of an address, written as a plain decimal number of four
  // digits or more: a hexadecimal address without its H, most likely.
  void WarnDecimalAddress(const Operand& o) {
    if (!o.bareDecimal) return;
    const std::string hex =
        numtext::HexText(static_cast<uint32_t>(std::strtoul(std::string(o.src).c_str(), nullptr, 10) & 0xFFFF), 4);
    Warn(o.col, std::string(o.src) + " is decimal, the address " + hex + "h; a hexadecimal address ends in H: " +
                    std::string(o.src) + "H");
  }
  // The defined symbol nearest to an undefined name (one edit away, two
  // for names of six characters or more), for a hint; empty for none.
  std::string NearestSymbol(const std::string& name) const;
  // Keeps the first kMaxErrors errors in line order, counting the rest in
  // dropped_, once twice that many have gathered: a source of errors on
  // every line costs memory for a few hundred. Only between statements,
  // where no one holds a position in diags_.
  void TrimErrors(bool always = false) {
    if (diags_.size() <= (always ? kMaxErrors : 2 * kMaxErrors)) return;
    std::stable_sort(diags_.begin(), diags_.end(),
                     [](const Diag& a, const Diag& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
    dropped_ += diags_.size() - kMaxErrors;
    diags_.resize(kMaxErrors);
  }
  bool IsOp(const std::string& upper) const {
    return DirectiveOf(upper) != Directive::kNone || set_.byName.count(upper) != 0;
  }
  // A reserved word where a symbol is to be defined, or -1 and nothing said.
  bool Reserved(const std::string& upper) const {
    return IsOp(upper) || RegisterOf(upper) != Reg::kNoReg || IsOperatorWord(upper);
  }
  // Checks a value against a range; reports what was expected.
  bool InRange(int64_t v, int64_t lo, int64_t hi, int col, const char* what) {
    if (v >= lo && v <= hi) return true;
    Error(col, "value " + ValueText(v) + " does not fit " + what);
    return false;
  }

  std::string_view source_;
  const InstructionSet& set_;
  std::vector<Diag> diags_;
  std::vector<Diag> warnings_;
  std::size_t dropped_ = 0;  // errors found past the kept ones
  std::vector<Node> nodes_;
  std::vector<Symbol> symbols_;
  std::unordered_map<std::string, int32_t> symbolIndex_;
  std::vector<Statement> statements_;
  std::vector<Token> toks_;
  int line_ = 0;
  uint32_t here_ = 0;            // location counter
  bool ended_ = false;
  std::optional<uint16_t> start_;
  int32_t endNode_ = -1;
  int endLine_ = 0;
  bool pass2_ = false;
};

// ---------------------------------------------------------------------------
// Expression parsing. Precedence, loosest first: OR XOR; AND; NOT; EQ NE LT
// LE GT GE; + -; * / MOD SHL SHR; unary - + HIGH LOW; parentheses.

int32_t Assembler::OperandExpr(const std::vector<Token>& toks, std::size_t from, std::size_t to) {
  if (from >= to) return -1;
  std::size_t i = from;
  const std::size_t before = diags_.size();
  const int32_t n = ParseExpr(toks, i, to, 0);
  if (n < 0) return -1;
  if (i < to && diags_.size() == before) {
    Error(toks[i].col, "unexpected " + std::string(toks[i].text) + " after the expression: expected an operator, a comma or the end of the line");
    return -1;
  }
  return n;
}

int32_t Assembler::ParseExpr(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth) {
  return ParseLevel(toks, i, end, 0, depth);
}

namespace {

// The binary operator a token names at a level (0 OR XOR, 1 AND, 3 relations,
// 4 + -, 5 * / MOD SHL SHR), or false.
bool BinaryAt(const Token& t, int level, Op& op) {
  if (t.kind == Tok::kWord) {
    const std::string& w = t.str;
    switch (level) {
      case 0:
        if (w == "OR") return op = Op::kOr, true;
        if (w == "XOR") return op = Op::kXor, true;
        return false;
      case 1:
        if (w == "AND") return op = Op::kAnd, true;
        return false;
      case 3:
        if (w == "EQ") return op = Op::kEq, true;
        if (w == "NE") return op = Op::kNe, true;
        if (w == "LT") return op = Op::kLt, true;
        if (w == "LE") return op = Op::kLe, true;
        if (w == "GT") return op = Op::kGt, true;
        if (w == "GE") return op = Op::kGe, true;
        return false;
      case 5:
        if (w == "MOD") return op = Op::kMod, true;
        if (w == "SHL") return op = Op::kShl, true;
        if (w == "SHR") return op = Op::kShr, true;
        return false;
      default: return false;
    }
  }
  if (level == 4 && t.kind == Tok::kPlus) return op = Op::kAdd, true;
  if (level == 4 && t.kind == Tok::kMinus) return op = Op::kSub, true;
  if (level == 5 && t.kind == Tok::kStar) return op = Op::kMul, true;
  if (level == 5 && t.kind == Tok::kSlash) return op = Op::kDiv, true;
  return false;
}

}  // namespace

int32_t Assembler::ParseLevel(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int level, int depth) {
  if (depth > kMaxDepth) {
    Error(i < end ? toks[i].col : toks.empty() ? 1 : toks.back().col, "expression nested too deeply");
    return -1;
  }
  if (level == 2) {
    // NOT binds looser than the relations and tighter than AND.
    if (i < end && toks[i].kind == Tok::kWord && toks[i].str == "NOT") {
      const int col = toks[i].col;
      ++i;
      const int32_t a = ParseLevel(toks, i, end, 2, depth + 1);
      if (a < 0) return -1;
      return AddNode(Node{Op::kNot, col, a});
    }
    return ParseLevel(toks, i, end, 3, depth);
  }
  if (level == 6) return ParseUnary(toks, i, end, depth);
  int32_t left = ParseLevel(toks, i, end, level + 1, depth);
  if (left < 0) return -1;
  Op op;
  while (i < end && BinaryAt(toks[i], level, op)) {
    const int col = toks[i].col;
    ++i;
    const int32_t right = ParseLevel(toks, i, end, level + 1, depth);
    if (right < 0) return -1;
    left = AddNode(Node{op, col, left, right});
    if (left < 0) return -1;
  }
  return left;
}

int32_t Assembler::ParseUnary(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth) {
  if (depth > kMaxDepth) {
    Error(i < end ? toks[i].col : toks.back().col, "expression nested too deeply");
    return -1;
  }
  if (i < end) {
    const Token& t = toks[i];
    Op op;
    bool unary = true;
    if (t.kind == Tok::kMinus) {
      op = Op::kNeg;
    } else if (t.kind == Tok::kPlus) {
      op = Op::kPos;
    } else if (t.kind == Tok::kWord && t.str == "HIGH") {
      op = Op::kHigh;
    } else if (t.kind == Tok::kWord && t.str == "LOW") {
      op = Op::kLow;
    } else {
      unary = false;
    }
    if (unary) {
      ++i;
      const int32_t a = ParseUnary(toks, i, end, depth + 1);
      if (a < 0) return -1;
      return AddNode(Node{op, t.col, a});
    }
  }
  return ParsePrimary(toks, i, end, depth);
}

int32_t Assembler::ParsePrimary(const std::vector<Token>& toks, std::size_t& i, std::size_t end, int depth) {
  if (i >= end) {
    const int col = toks.empty() ? 1 : (i > 0 ? toks[i - 1].col + static_cast<int>(toks[i - 1].text.size()) : 1);
    Error(col, "expected a value here: a number, a symbol, $, a character in quotes or ( )");
    return -1;
  }
  const Token& t = toks[i];
  switch (t.kind) {
    case Tok::kNumber:
      ++i;
      return AddNode(Node{Op::kNum, t.col, -1, -1, t.value});
    case Tok::kString: {
      ++i;
      if (t.str.empty() || t.str.size() > 2) {
        Error(t.col, "a string in an expression holds one or two characters, found " + std::to_string(t.str.size()));
        return -1;
      }
      int64_t v = static_cast<unsigned char>(t.str[0]);
      if (t.str.size() == 2) v = v << 8 | static_cast<unsigned char>(t.str[1]);
      return AddNode(Node{Op::kNum, t.col, -1, -1, v});
    }
    case Tok::kDollar:
      ++i;
      return AddNode(Node{Op::kHere, t.col});
    case Tok::kLParen: {
      ++i;
      const int32_t inner = ParseExpr(toks, i, end, depth + 1);
      if (inner < 0) return -1;
      if (i >= end || toks[i].kind != Tok::kRParen) {
        const int col = i < end ? toks[i].col : toks[end - 1].col + static_cast<int>(toks[end - 1].text.size());
        Error(col, "expected ) to close the ( at column " + std::to_string(t.col));
        return -1;
      }
      ++i;
      return inner;
    }
    case Tok::kWord: {
      if (RegisterOf(t.str) != Reg::kNoReg) {
        Error(t.col, std::string(t.text) + " is a register, not a value");
        return -1;
      }
      if (IsOperatorWord(t.str)) {
        Error(t.col, "operator " + t.str + " needs a value before it");
        return -1;
      }
      if (IsOp(t.str)) {
        Error(t.col, t.str + " is a mnemonic or directive, not a value");
        return -1;
      }
      ++i;
      return AddNode(Node{Op::kSym, t.col, -1, -1, 0, SymbolIndex(t.str)});
    }
    case Tok::kStar:
      Error(t.col, "unexpected *: the current address is written $");
      return -1;
    default:
      Error(t.col, "unexpected " + std::string(t.text) + ": expected a number, a symbol, $, a character in quotes or (");
      return -1;
  }
}

namespace {

bool Overflows(__int128 v) { return v > INT64_MAX / 4 || v < INT64_MIN / 4; }

}  // namespace

bool Assembler::Eval(int32_t node, int64_t& out, bool report) {
  const Node& n = nodes_[node];
  switch (n.op) {
    case Op::kNum: out = n.value; return true;
    case Op::kHere: out = here_; return true;
    case Op::kSym: {
      Symbol& s = symbols_[n.sym];
      if (s.defined) {
        out = s.value;
        return true;
      }
      if (!report) return false;
      if (s.kind == SymKind::kSet) {
        Error(n.col, s.name + " is used before its first SET");
      } else if (s.kind == SymKind::kEqu) {
        Error(n.col, pass2_ ? s.name + " has no value: its EQU at line " + std::to_string(s.line) + " cannot be evaluated"
                            : s.name + " has no value at this line: its EQU refers to symbols defined further on");
      } else {
        std::string message = "undefined symbol " + s.name;
        const bool hexLike = s.name.size() > 1 && s.name.back() == 'H' &&
                             std::all_of(s.name.begin(), s.name.end() - 1, [](char c) {
                               return IsDigit(c) || (c >= 'A' && c <= 'F');
                             });
        if (hexLike) {
          message += " (a hexadecimal number starts with a digit: 0" + s.name + ")";
        } else if (const std::string near = NearestSymbol(s.name); !near.empty()) {
          message += ": did you mean " + near + "?";
        }
        Error(n.col, message);
      }
      return false;
    }
    default: break;
  }
  int64_t a = 0, b = 0;
  const bool okA = Eval(n.a, a, report);
  bool okB = true;
  if (n.b >= 0) okB = Eval(n.b, b, report);
  if (!okA || !okB) return false;
  __int128 r = 0;
  switch (n.op) {
    case Op::kNeg: r = -static_cast<__int128>(a); break;
    case Op::kPos: r = a; break;
    case Op::kHigh: r = (a >> 8) & 0xFF; break;
    case Op::kLow: r = a & 0xFF; break;
    case Op::kNot: r = ~a; break;
    case Op::kMul: r = static_cast<__int128>(a) * b; break;
    case Op::kDiv:
    case Op::kMod:
      if (b == 0) {
        if (report) Error(n.col, n.op == Op::kDiv ? "division by zero" : "MOD by zero");
        return false;
      }
      r = n.op == Op::kDiv ? a / b : a % b;
      break;
    case Op::kShl:
    case Op::kShr:
      if (b < 0) {
        if (report) Error(n.col, "shift count " + std::to_string(b) + " is negative");
        return false;
      }
      if (n.op == Op::kShl) {
        r = b >= 48 ? 0 : static_cast<__int128>(a) << b;
      } else {
        const int64_t v = a < 0 ? (a & 0xFFFF) : a;
        r = b >= 63 ? 0 : v >> b;
      }
      break;
    case Op::kAdd: r = static_cast<__int128>(a) + b; break;
    case Op::kSub: r = static_cast<__int128>(a) - b; break;
    case Op::kEq: r = a == b ? -1 : 0; break;
    case Op::kNe: r = a != b ? -1 : 0; break;
    case Op::kLt: r = a < b ? -1 : 0; break;
    case Op::kLe: r = a <= b ? -1 : 0; break;
    case Op::kGt: r = a > b ? -1 : 0; break;
    case Op::kGe: r = a >= b ? -1 : 0; break;
    case Op::kAnd: r = a & b; break;
    case Op::kOr: r = a | b; break;
    case Op::kXor: r = a ^ b; break;
    default: return false;
  }
  if (Overflows(r)) {
    if (report) Error(n.col, "value too large");
    return false;
  }
  out = static_cast<int64_t>(r);
  return true;
}

// ---------------------------------------------------------------------------
// Pass 1

void Assembler::DefineLabel(Statement& st, const Token& t) {
  if (Reserved(t.str)) {
    Error(t.col, std::string(t.text) + " is a reserved word (a mnemonic, directive, register or operator), not a label");
    return;
  }
  const int32_t idx = SymbolIndex(t.str);
  Symbol& s = symbols_[idx];
  if (st.kind == StmtKind::kSet) {
    if (s.kind == SymKind::kLabel || s.kind == SymKind::kEqu) {
      Error(t.col, "duplicate symbol " + s.name + ": already defined at line " + std::to_string(s.line) +
                       " (only a symbol defined by SET can be SET again)");
      return;
    }
    if (s.kind == SymKind::kNone) s.line = line_;
    s.kind = SymKind::kSet;
    st.label = idx;
    return;
  }
  if (s.kind != SymKind::kNone) {
    Error(t.col, "duplicate symbol " + s.name + ": already defined at line " + std::to_string(s.line));
    return;
  }
  s.kind = st.kind == StmtKind::kEqu ? SymKind::kEqu : SymKind::kLabel;
  s.line = line_;
  st.label = idx;
}

namespace {

const char* FormNeeds(OperandForm form) {
  switch (form) {
    case OperandForm::kNone: return "no operand";
    case OperandForm::kReg: return "one operand: a register (B, C, D, E, H, L, M or A)";
    case OperandForm::kRegReg: return "two operands: two registers (B, C, D, E, H, L, M or A)";
    case OperandForm::kRegD8: return "two operands: a register (B, C, D, E, H, L, M or A) and a byte";
    case OperandForm::kPair: return "one operand: a register pair";
    case OperandForm::kPairD16: return "two operands: a register pair and a 16-bit value";
    case OperandForm::kD8: return "one operand: a byte";
    case OperandForm::kA16: return "one operand: an address";
    case OperandForm::kPort: return "one operand: a port number (0 to 255)";
    case OperandForm::kRst: return "one operand: a number from 0 to 7";
    case OperandForm::kPortD8: return "two operands: a port number (0 to 255) and a byte";
  }
  return "";
}

int OperandCount(OperandForm form) {
  switch (form) {
    case OperandForm::kNone: return 0;
    case OperandForm::kRegReg:
    case OperandForm::kRegD8:
    case OperandForm::kPairD16:
    case OperandForm::kPortD8: return 2;
    default: return 1;
  }
}

}  // namespace

// Splits the operand field at its top-level commas and parses each part.
bool Assembler::ParseOperands(Statement& st, const std::vector<Token>& toks, std::size_t from) {
  std::size_t partStart = from;
  int depthParen = 0;
  bool ok = true;
  const auto finish = [&](std::size_t to, int commaCol) {
    Operand o;
    if (partStart >= to) {
      Error(commaCol, "missing operand before this comma");
      ok = false;
      st.operands.push_back(o);
      return;
    }
    o.col = toks[partStart].col;
    const Token& first = toks[partStart];
    const Token& last = toks[to - 1];
    o.src = std::string_view(first.text.data(),
                             static_cast<std::size_t>(last.text.data() + last.text.size() - first.text.data()));
    o.bareDecimal = to - partStart == 1 && first.kind == Tok::kNumber && first.text.size() >= 4 &&
                    std::all_of(first.text.begin(), first.text.end(), [](char c) { return IsDigit(c); });
    if (to - partStart > 1 && first.kind == Tok::kWord && RegisterOf(first.str) != Reg::kNoReg &&
        st.kind == StmtKind::kInstr && toks[partStart + 1].kind != Tok::kComma) {
      // MVI A 05H: a register, then more, with no comma between them.
      const Token& next = toks[partStart + 1];
      const std::string_view rest(next.text.data(),
                                  static_cast<std::size_t>(last.text.data() + last.text.size() - next.text.data()));
      Error(next.col, "a comma is missing after " + std::string(first.text) + ": write " + st.mnName + " " +
                          std::string(first.text) + "," + std::string(rest));
      ok = false;
      st.operands.push_back(std::move(o));
      return;
    }
    if (to - partStart == 1 && first.kind == Tok::kString && st.kind == StmtKind::kDb) {
      o.isString = true;
      o.text = first.str;
      if (o.text.empty()) {
        Error(first.col, "empty string: DB takes a string of at least one character");
        ok = false;
      }
    } else if (to - partStart == 1 && first.kind == Tok::kWord && RegisterOf(first.str) != Reg::kNoReg &&
               st.kind == StmtKind::kInstr) {
      o.reg = RegisterOf(first.str);
    } else {
      o.node = OperandExpr(toks, partStart, to);
      if (o.node < 0) ok = false;
    }
    st.operands.push_back(std::move(o));
  };
  for (std::size_t i = from; i < toks.size(); ++i) {
    if (toks[i].kind == Tok::kLParen) ++depthParen;
    if (toks[i].kind == Tok::kRParen) --depthParen;
    if (toks[i].kind == Tok::kComma && depthParen <= 0) {
      finish(i, toks[i].col);
      partStart = i + 1;
    }
  }
  if (from < toks.size()) {
    if (partStart >= toks.size()) {
      Error(toks.back().col, "missing operand after this comma");
      ok = false;
    } else {
      finish(toks.size(), toks.back().col);
    }
  }
  return ok;
}

// Picks the opcode that the register operands name and checks the kinds of
// the others.
void Assembler::ChooseOpcode(Statement& st) {
  const Mnemonic& m = *st.mn;
  const int want = OperandCount(m.form);
  const int have = static_cast<int>(st.operands.size());
  std::string needs = FormNeeds(m.form);
  if (m.form == OperandForm::kPair || m.form == OperandForm::kPairD16) {
    needs.insert(needs.find("pair") + 4, " (" + m.regs1 + ")");
  }
  if (have != want) {
    Error(have > want ? st.operands[want].col : st.opCol,
          st.mnName + " takes " + needs + ", found " + std::to_string(have));
    st.bad = true;
    return;
  }
  // MOV and MVI mistaken for each other get the instruction meant.
  const bool twoOperands = st.operands.size() == 2;
  const auto needReg = [&](const Operand& o, bool pair) -> bool {
    if (o.reg == Reg::kNoReg) {
      std::string message = st.mnName + " takes " + needs + ": this operand is not a " + (pair ? "register pair" : "register");
      if (st.mnName == "MOV" && twoOperands && &o == &st.operands[1] && st.operands[0].reg != Reg::kNoReg && o.node >= 0) {
        message += "; to load a value, write MVI " + std::string(st.operands[0].src) + "," + std::string(o.src);
      }
      Error(o.col, message);
      return false;
    }
    return true;
  };
  const auto needValue = [&](const Operand& o) -> bool {
    if (o.reg != Reg::kNoReg) {
      std::string message = st.mnName + " takes " + needs + ": " + RegName(o.reg) + " is a register, not a value";
      if (st.mnName == "MVI" && twoOperands && &o == &st.operands[1] && st.operands[0].reg != Reg::kNoReg) {
        message += "; to copy a register, write MOV " + std::string(st.operands[0].src) + "," + std::string(o.src);
      }
      Error(o.col, message);
      return false;
    }
    return o.node >= 0;
  };
  // Both operands are checked, so that each fault is reported.
  const auto both = [](bool a, bool b) { return a && b; };
  int r1 = static_cast<int>(Reg::kNoReg), r2 = static_cast<int>(Reg::kNoReg);
  bool ok = true;
  switch (m.form) {
    case OperandForm::kNone:
    case OperandForm::kRst: break;
    case OperandForm::kReg:
    case OperandForm::kPair:
      ok = needReg(st.operands[0], m.form == OperandForm::kPair);
      r1 = static_cast<int>(st.operands[0].reg);
      break;
    case OperandForm::kRegReg:
      ok = both(needReg(st.operands[0], false), needReg(st.operands[1], false));
      r1 = static_cast<int>(st.operands[0].reg);
      r2 = static_cast<int>(st.operands[1].reg);
      break;
    case OperandForm::kRegD8:
    case OperandForm::kPairD16:
      ok = both(needReg(st.operands[0], m.form == OperandForm::kPairD16), needValue(st.operands[1]));
      r1 = static_cast<int>(st.operands[0].reg);
      break;
    case OperandForm::kD8:
    case OperandForm::kA16:
    case OperandForm::kPort: ok = needValue(st.operands[0]); break;
    case OperandForm::kPortD8: ok = both(needValue(st.operands[0]), needValue(st.operands[1])); break;
  }
  if (!ok) {
    st.bad = true;
    return;
  }
  if (m.form == OperandForm::kA16) WarnDecimalAddress(st.operands[0]);
  if (m.form == OperandForm::kPairD16) WarnDecimalAddress(st.operands[1]);
  if (m.form == OperandForm::kRst) {
    if (!needValue(st.operands[0])) st.bad = true;
    return;  // the number picks the opcode in pass 2
  }
  const int code = m.code[r1][r2];
  if (code < 0) {
    const Operand& o = st.operands[0];
    if (m.form == OperandForm::kRegReg) {
      Error(o.col, st.mnName + " M,M is no instruction (its byte, 76h, is HLT)");
    } else if (m.form == OperandForm::kPair || m.form == OperandForm::kPairD16) {
      Error(o.col, st.mnName + " takes the register pair " + m.regs1 + ", not " + RegName(o.reg));
    } else {
      Error(o.col, st.mnName + " takes " + needs + ", not " + RegName(o.reg));
    }
    st.bad = true;
    return;
  }
  st.opcode = code;
}

void Assembler::ReadLine(std::string_view text, int lineNo) {
  line_ = lineNo;
  Statement st;
  st.line = lineNo;
  st.address = here_;
  st.text = text;
  const std::size_t nodeMark = nodes_.size();
  // After a fault in the text, the tokens before it still name the label
  // and the mnemonic, so that the label is defined and the length counted
  // (no error elsewhere for a label that is there).
  const bool lexed = Tokenize(text, lineNo, toks_, diags_);
  const std::vector<Token>& toks = toks_;
  std::size_t i = 0;
  const Token* labelTok = nullptr;
  if (!toks.empty() && toks[0].kind == Tok::kWord) {
    if (toks.size() > 1 && toks[1].kind == Tok::kColon) {
      labelTok = &toks[0];
      i = 2;
    } else if (!IsOp(toks[0].str) && ((toks.size() == 1 && toks[0].pos == 0 && lexed) ||
                                      (toks.size() > 1 && toks[1].kind == Tok::kWord && IsOp(toks[1].str)) ||
                                      (toks[0].pos == 0 && toks.size() > 1 && toks[1].kind == Tok::kWord &&
                                       RegisterOf(toks[1].str) == Reg::kNoReg))) {
      // A name in the first column is a label, unless a register or a
      // value follows it: then it is a misspelt mnemonic (MVX A,1).
      // Indented, it is a label when a mnemonic or directive follows.
      labelTok = &toks[0];
      i = 1;
    }
  } else if (!toks.empty() && toks[0].kind != Tok::kWord) {
    if (lexed) {
      Error(toks[0].col, "unexpected " + std::string(toks[0].text) + ": a line starts with a label, a mnemonic or a ; comment");
    }
    st.bad = true;
    Keep(std::move(st), nodeMark);
    return;
  }

  if (i < toks.size()) {
    const Token& op = toks[i];
    if (op.kind != Tok::kWord) {
      if (lexed) Error(op.col, "unexpected " + std::string(op.text) + ": expected a mnemonic or a directive");
      st.bad = true;
    } else {
      st.opCol = op.col;
      st.mnName = op.str;
      switch (DirectiveOf(op.str)) {
        case Directive::kOrg: st.kind = StmtKind::kOrg; break;
        case Directive::kEqu: st.kind = StmtKind::kEqu; break;
        case Directive::kSet: st.kind = StmtKind::kSet; break;
        case Directive::kDb: st.kind = StmtKind::kDb; break;
        case Directive::kDw: st.kind = StmtKind::kDw; break;
        case Directive::kDs: st.kind = StmtKind::kDs; break;
        case Directive::kEnd: st.kind = StmtKind::kEnd; break;
        case Directive::kNone: {
          auto it = set_.byName.find(op.str);
          if (it != set_.byName.end()) {
            st.kind = StmtKind::kInstr;
            st.mn = &it->second;
          } else if (!lexed && i + 1 >= toks.size()) {
            st.bad = true;  // the fault may have cut this word short
          } else if (set_.otherModel.count(op.str)) {
            Error(op.col, op.str + " is an instruction of the " +
                              std::string(&set_ == &SetOf(CpuModel::kKit) ? "Intel 8085 model, not of the kit's"
                                                                          : "kit's own model, not of the Intel 8085"));
            st.bad = true;
          } else {
            Error(op.col, "unknown mnemonic " + std::string(op.text) +
                              ": expected an instruction or a directive (ORG, EQU, SET, DB, DW, DS, END)");
            st.bad = true;
          }
        }
      }
    }
  }

  if (!lexed) st.bad = true;
  if ((st.kind == StmtKind::kEqu || st.kind == StmtKind::kSet) && labelTok == nullptr && lexed) {
    Error(st.opCol, st.mnName + " needs a name in the label field: NAME " + st.mnName + " value");
    st.bad = true;
  }
  if (labelTok) DefineLabel(st, *labelTok);

  if (st.kind != StmtKind::kNone && !st.bad) {
    if (!ParseOperands(st, toks, i + 1)) st.bad = true;
  }

  const auto needOne = [&](const char* what) -> bool {
    if (st.operands.size() == 1) return true;
    Error(st.operands.size() > 1 ? st.operands[1].col : st.opCol,
          st.mnName + " takes one operand: " + what + ", found " + std::to_string(st.operands.size()));
    st.bad = true;
    return false;
  };
  // A value that pass 1 needs (ORG, DS): every symbol in it defined above.
  const auto valueNow = [&](int64_t& v) -> bool {
    const Operand& o = st.operands[0];
    if (o.node < 0) return false;
    const std::size_t before = diags_.size();
    if (Eval(o.node, v, false)) return true;
    Eval(o.node, v, true);
    for (std::size_t k = before; k < diags_.size(); ++k) {
      diags_[k].message += " (" + st.mnName + " needs a value known at this line)";
    }
    if (diags_.size() == before) Error(o.col, st.mnName + " needs a value known at this line");
    return false;
  };

  // An instruction with a faulty operand still takes its length, so that
  // the addresses after it stay right.
  if (st.kind == StmtKind::kInstr) st.size = static_cast<uint32_t>(InstructionLength(st.mn->form));
  if (!st.bad) {
    switch (st.kind) {
      case StmtKind::kNone: break;
      case StmtKind::kInstr: ChooseOpcode(st); break;
      case StmtKind::kOrg: {
        if (!needOne("an address")) break;
        int64_t v;
        if (!valueNow(v)) {
          st.bad = true;
          break;
        }
        if (v < 0 || v > 0xFFFF) {
          Error(st.operands[0].col, "ORG address " + ValueText(v) + " is outside 0000h to FFFFh");
          st.bad = true;
          break;
        }
        WarnDecimalAddress(st.operands[0]);
        here_ = static_cast<uint32_t>(v);
        st.address = here_;
        break;
      }
      case StmtKind::kEqu: {
        if (!needOne("a value") || st.label < 0) break;
        int64_t v;
        Symbol& s = symbols_[st.label];
        if (Eval(st.operands[0].node, v, false)) {
          s.defined = true;
          s.value = v;
        } else {
          s.equNode = st.operands[0].node;
          s.equCol = st.operands[0].col;
        }
        break;
      }
      case StmtKind::kSet: {
        if (!needOne("a value") || st.label < 0) break;
        int64_t v;
        if (Eval(st.operands[0].node, v, false)) {
          symbols_[st.label].defined = true;
          symbols_[st.label].value = v;
        }
        break;
      }
      case StmtKind::kDb:
        if (st.operands.empty()) {
          Error(st.opCol, "DB takes one or more bytes or strings, found none");
          st.bad = true;
        }
        for (const Operand& o : st.operands) st.size += o.isString ? static_cast<uint32_t>(o.text.size()) : 1;
        break;
      case StmtKind::kDw:
        if (st.operands.empty()) {
          Error(st.opCol, "DW takes one or more 16-bit values, found none");
          st.bad = true;
        }
        st.size = static_cast<uint32_t>(2 * st.operands.size());
        break;
      case StmtKind::kDs: {
        if (!needOne("a byte count")) break;
        int64_t v;
        if (!valueNow(v)) {
          st.bad = true;
          break;
        }
        if (v < 0 || v > 0x10000) {
          Error(st.operands[0].col, "DS count " + ValueText(v) + " is outside 0 to 65536");
          st.bad = true;
          break;
        }
        if (here_ + v > 0x10000) {
          Error(st.opCol, "address past FFFFh: DS " + std::to_string(v) + " from " + Hex4(here_) + "h runs to " +
                              HexText(here_ + v - 1, 4));
          st.bad = true;
          break;
        }
        st.size = static_cast<uint32_t>(v);
        break;
      }
      case StmtKind::kEnd:
        if (st.operands.size() > 1) {
          Error(st.operands[1].col, "END takes at most one operand: the start address");
        } else if (st.operands.size() == 1) {
          endNode_ = st.operands[0].node;
          endLine_ = lineNo;
        }
        ended_ = true;
        break;
    }
  }

  if (st.label >= 0 && (st.kind != StmtKind::kEqu && st.kind != StmtKind::kSet)) {
    Symbol& s = symbols_[st.label];
    s.defined = true;
    s.value = st.address;
  }
  if (st.size > 0 && st.kind != StmtKind::kDs && here_ + st.size > 0x10000) {
    Error(st.opCol, "address past FFFFh: " + std::to_string(st.size) + " byte" + (st.size > 1 ? "s" : "") + " from " +
                        Hex4(here_) + "h would run to " + HexText(here_ + st.size - 1, 4));
    st.bad = true;
  }
  here_ += st.size;
  if (here_ > 0x10000) here_ = 0x10000;
  Keep(std::move(st), nodeMark);
}

// A statement is kept for pass 2 and the listing only when it can place
// bytes or define a value: a blank or comment line, or one with an error
// (which leaves the assembly without bytes and listing), is dropped here,
// with the expression nodes it made, so that memory follows what the
// program holds rather than how many lines it has.
void Assembler::Keep(Statement st, std::size_t nodeMark) {
  const bool empty = st.kind == StmtKind::kNone && st.label < 0 && !st.bad;
  if (empty || st.bad) {
    // An EQU, SET or END may have left a node to a symbol or to the start.
    const bool referenced = st.kind == StmtKind::kEqu || st.kind == StmtKind::kSet || st.kind == StmtKind::kEnd;
    if (!referenced) nodes_.resize(nodeMark);
    TrimErrors();
    return;
  }
  statements_.push_back(std::move(st));
  TrimErrors();
}

// Sweeps the EQUs still without a value until a sweep finds none, in turns
// forward and backward, so that a chain in either order takes few sweeps.
void Assembler::ResolveEqus() {
  std::vector<int32_t> pending;
  for (std::size_t k = 0; k < symbols_.size(); ++k) {
    const Symbol& s = symbols_[k];
    if (s.kind == SymKind::kEqu && !s.defined && s.equNode >= 0) pending.push_back(static_cast<int32_t>(k));
  }
  bool progress = true;
  while (progress && !pending.empty()) {
    progress = false;
    std::vector<int32_t> left;
    for (int32_t k : pending) {
      Symbol& s = symbols_[k];
      int64_t v;
      if (Eval(s.equNode, v, false)) {
        s.defined = true;
        s.value = v;
        s.equNode = -1;
        progress = true;
      } else {
        left.push_back(k);
      }
    }
    std::reverse(left.begin(), left.end());
    pending = std::move(left);
  }
}

// ---------------------------------------------------------------------------
// Pass 2

namespace {

struct Range {
  uint32_t start, end;  // [start, end)
  int line;
  int col;
};

}  // namespace

void Assembler::Emit(Statement& st) {
  line_ = st.line;
  here_ = st.address;
  if (st.bad) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(st.size);
  bool ok = true;
  const auto value = [&](const Operand& o, int64_t& v) -> bool {
    if (o.node < 0) return false;
    return Eval(o.node, v, true);
  };
  switch (st.kind) {
    case StmtKind::kInstr: {
      const OperandForm form = st.mn->form;
      const Operand* valueOp = nullptr;
      if (form == OperandForm::kRegD8 || form == OperandForm::kPairD16) valueOp = &st.operands[1];
      if (form == OperandForm::kD8 || form == OperandForm::kA16 || form == OperandForm::kPort ||
          form == OperandForm::kPortD8 || form == OperandForm::kRst) {
        valueOp = &st.operands[0];
      }
      int64_t v = 0, v2 = 0;
      if (valueOp && !value(*valueOp, v)) ok = false;
      if (form == OperandForm::kPortD8 && !value(st.operands[1], v2)) ok = false;
      if (!ok) break;
      switch (form) {
        case OperandForm::kRst:
          if (!InRange(v, 0, 7, valueOp->col, "RST: expected 0 to 7")) return;
          st.opcode = st.mn->code[v][static_cast<int>(Reg::kNoReg)];
          bytes.push_back(static_cast<uint8_t>(st.opcode));
          break;
        case OperandForm::kRegD8:
        case OperandForm::kD8:
          if (!InRange(v, -128, 255, valueOp->col, "in a byte: expected -128 to 255")) return;
          bytes = {static_cast<uint8_t>(st.opcode), static_cast<uint8_t>(v)};
          break;
        case OperandForm::kPort:
          if (!InRange(v, 0, 255, valueOp->col, "a port number: expected 0 to 255")) return;
          bytes = {static_cast<uint8_t>(st.opcode), static_cast<uint8_t>(v)};
          break;
        case OperandForm::kPortD8:
          ok = InRange(v, 0, 255, st.operands[0].col, "a port number: expected 0 to 255");
          ok = InRange(v2, -128, 255, st.operands[1].col, "in a byte: expected -128 to 255") && ok;
          if (!ok) return;
          bytes = {static_cast<uint8_t>(st.opcode), static_cast<uint8_t>(v), static_cast<uint8_t>(v2)};
          break;
        case OperandForm::kPairD16:
          if (!InRange(v, -32768, 65535, valueOp->col, "in 16 bits: expected -32768 to 65535")) return;
          bytes = {static_cast<uint8_t>(st.opcode), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
          break;
        case OperandForm::kA16:
          if (v < 0 || v > 0xFFFF) {
            Error(valueOp->col, "address " + ValueText(v) + " is outside 0000h to FFFFh");
            return;
          }
          bytes = {static_cast<uint8_t>(st.opcode), static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
          break;
        default: bytes = {static_cast<uint8_t>(st.opcode)}; break;
      }
      break;
    }
    case StmtKind::kDb:
      for (const Operand& o : st.operands) {
        if (o.isString) {
          for (char c : o.text) bytes.push_back(static_cast<uint8_t>(c));
          continue;
        }
        int64_t v;
        if (!value(o, v) || !InRange(v, -128, 255, o.col, "in a byte: expected -128 to 255")) {
          ok = false;
          continue;
        }
        bytes.push_back(static_cast<uint8_t>(v));
      }
      break;
    case StmtKind::kDw:
      for (const Operand& o : st.operands) {
        int64_t v;
        if (!value(o, v) || !InRange(v, -32768, 65535, o.col, "in 16 bits: expected -32768 to 65535")) {
          ok = false;
          continue;
        }
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
      }
      break;
    case StmtKind::kEqu:
      if (st.label >= 0 && !symbols_[st.label].defined) {
        int64_t v;
        Eval(st.operands[0].node, v, true);
      }
      return;
    case StmtKind::kSet: {
      int64_t v;
      if (st.label >= 0 && value(st.operands[0], v)) {
        symbols_[st.label].defined = true;
        symbols_[st.label].value = v;
      }
      return;
    }
    default: return;
  }
  if (!ok) return;
  st.bytes = std::move(bytes);
  st.emitted = true;
}

Assembly Assembler::Run() {
  Assembly out;
  if (source_.size() > kMaxSourceBytes) {
    out.errors.push_back(Diagnostic{1, 1, "the source is " + std::to_string(source_.size()) + " bytes, more than the " +
                                              std::to_string(kMaxSourceBytes >> 20) + " MiB that an assembly takes"});
    return out;
  }
  int lineNo = 0;
  ForEachLine(source_, [&](std::string_view text) {
    ++lineNo;
    // After END nothing is read; the listing still shows the lines.
    if (!ended_) ReadLine(text, lineNo);
  });
  ResolveEqus();

  pass2_ = true;
  for (Symbol& s : symbols_) {
    if (s.kind == SymKind::kSet) s.defined = false;
  }
  for (Statement& st : statements_) {
    Emit(st);
    TrimErrors();
  }

  if (endNode_ >= 0) {
    line_ = endLine_;
    for (const Statement& st : statements_) {
      if (st.line == endLine_) here_ = st.address;
    }
    int64_t v;
    const Node& n = nodes_[endNode_];
    if (Eval(endNode_, v, true)) {
      if (v < 0 || v > 0xFFFF) {
        Error(n.col, "start address " + ValueText(v) + " is outside 0000h to FFFFh");
      } else {
        start_ = static_cast<uint16_t>(v);
      }
    }
  }

  // Two ORG ranges that place bytes at the same address.
  std::vector<Range> ranges;
  for (const Statement& st : statements_) {
    if (st.emitted && !st.bytes.empty()) {
      ranges.push_back(Range{st.address, st.address + static_cast<uint32_t>(st.bytes.size()), st.line, st.opCol});
    }
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  const Range* widest = nullptr;
  for (const Range& r : ranges) {
    if (widest && r.start < widest->end) {
      const Range& later = r.line > widest->line ? r : *widest;
      const Range& earlier = r.line > widest->line ? *widest : r;
      diags_.push_back(Diag{later.line, later.col,
                            "bytes at " + Hex4(later.start) + "h-" + Hex4(later.end - 1) + "h overlap the bytes of line " +
                                std::to_string(earlier.line) + " at " + Hex4(earlier.start) + "h-" +
                                Hex4(earlier.end - 1) + "h"});
    }
    if (!widest || r.end > widest->end) widest = &r;
  }

  std::stable_sort(diags_.begin(), diags_.end(),
                   [](const Diag& a, const Diag& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
  TrimErrors(true);
  for (Diag& d : diags_) out.errors.push_back(Diagnostic{d.line, d.col, std::move(d.message)});
  std::stable_sort(warnings_.begin(), warnings_.end(),
                   [](const Diag& a, const Diag& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
  for (Diag& d : warnings_) out.warnings.push_back(Diagnostic{d.line, d.col, std::move(d.message)});
  out.moreErrors = dropped_;

  out.lines.reserve(statements_.size());
  for (Statement& st : statements_) {
    ListedLine l;
    l.line = st.line;
    l.source = std::string(st.text);
    if (st.kind == StmtKind::kEqu || st.kind == StmtKind::kSet) {
      if (st.label >= 0 && symbols_[st.label].defined && !st.bad) {
        l.address = static_cast<uint16_t>(symbols_[st.label].value);
        l.value = true;
      }
    } else if ((st.kind != StmtKind::kNone || st.label >= 0) && st.address <= 0xFFFF) {
      l.address = static_cast<uint16_t>(st.address);
    }
    l.bytes = std::move(st.bytes);
    out.lines.push_back(std::move(l));
  }
  if (out.errors.empty()) out.source = std::string(source_);

  if (out.errors.empty()) {
    for (const ListedLine& l : out.lines) {
      if (l.bytes.empty()) continue;
      if (!out.segments.empty()) {
        Segment& last = out.segments.back();
        if (last.address + last.bytes.size() == *l.address) {
          last.bytes.insert(last.bytes.end(), l.bytes.begin(), l.bytes.end());
          continue;
        }
      }
      out.segments.push_back(Segment{*l.address, l.bytes});
    }
    out.start = start_;
    const auto named = symbolIndex_.find("START");
    if (named != symbolIndex_.end()) {
      const Symbol& s = symbols_[named->second];
      if (s.kind == SymKind::kLabel && s.defined && s.value >= 0 && s.value <= 0xFFFF) {
        out.startLabel = static_cast<uint16_t>(s.value);
      }
    }
  }
  return out;
}

}  // namespace

namespace {

// The edits (a character added, dropped, changed, or two swapped) that
// turn a into b, or limit + 1 once past limit.
int EditDistance(std::string_view a, std::string_view b, int limit) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  if (std::abs(n - m) > limit) return limit + 1;
  std::vector<int> before(m + 1), prev(m + 1), cur(m + 1);
  for (int j = 0; j <= m; ++j) prev[j] = j;
  for (int i = 1; i <= n; ++i) {
    cur[0] = i;
    int best = cur[0];
    for (int j = 1; j <= m; ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) cur[j] = std::min(cur[j], before[j - 2] + 1);
      best = std::min(best, cur[j]);
    }
    if (best > limit) return limit + 1;
    before.swap(prev);
    prev.swap(cur);
  }
  return prev[m];
}

}  // namespace

std::string Assembler::NearestSymbol(const std::string& name) const {
  const int limit = name.size() >= 6 ? 2 : 1;
  if (name.size() < 2) return {};
  std::string best;
  int bestDistance = limit + 1;
  for (const Symbol& s : symbols_) {
    if (s.kind == SymKind::kNone || s.name == name) continue;
    const int d = EditDistance(name, s.name, limit);
    if (d < bestDistance) {
      bestDistance = d;
      best = s.name;
    }
  }
  return best;
}

Assembly Assemble(std::string_view source, CpuModel model) { return Assembler(source, model).Run(); }

RunStartAt RunStart(const Assembly& a) {
  if (a.start) return {StartFrom::kEnd, *a.start};
  if (a.startLabel) return {StartFrom::kStartLabel, *a.startLabel};
  for (const Segment& s : a.segments) {
    if (!s.bytes.empty()) return {StartFrom::kFirstByte, s.address};
  }
  return {};
}

}  // namespace asm85

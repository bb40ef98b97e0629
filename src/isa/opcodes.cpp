#include "isa/opcodes.h"

#include <string>

#include "isa/opcode_rows.h"
#include "text/hexconverter.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct Texts {
  char text[256][3];
  constexpr Texts() : text{} {
    for (int i = 0; i < 256; ++i) {
      text[i][0] = kHexDigits[i >> 4];
      text[i][1] = kHexDigits[i & 15];
      text[i][2] = '\0';
    }
  }
};
constexpr Texts kTexts;

// "MVI A,d8" from the name, the form and the fixed operands.
std::string MnemonicOf(const opcode_rows::Row& r) {
  std::string operands;
  const std::string reg1 = RegName(r.reg1), reg2 = RegName(r.reg2);
  switch (r.form) {
    case OperandForm::kNone: break;
    case OperandForm::kReg:
    case OperandForm::kPair: operands = reg1; break;
    case OperandForm::kRegReg: operands = reg1 + "," + reg2; break;
    case OperandForm::kRegD8: operands = reg1 + ",d8"; break;
    case OperandForm::kPairD16: operands = reg1 + ",d16"; break;
    case OperandForm::kD8: operands = "d8"; break;
    case OperandForm::kA16: operands = "a16"; break;
    case OperandForm::kPort: operands = "p8"; break;
    case OperandForm::kRst: operands = std::to_string(r.rst); break;
    case OperandForm::kPortD8: operands = "p8,d8"; break;
  }
  return operands.empty() ? std::string(r.name) : std::string(r.name) + " " + operands;
}

struct Table {
  std::array<OpcodeInfo, 256> info{};
  std::array<std::string, 256> mnemonics;

  explicit Table(CpuModel model) {
    for (int i = 0; i < 256; ++i) {
      info[i] = OpcodeInfo{static_cast<uint8_t>(i), false, kTexts.text[i], "", "", OperandForm::kNone,
                           Reg::kNoReg, Reg::kNoReg, 0, 0, OpGroup::kNone, "no instruction: error 03", 0, 0, "", ""};
    }
    for (const opcode_rows::Row& r : opcode_rows::kRows) {
      if (!(r.models & opcode_rows::ModelBit(model))) continue;
      mnemonics[r.code] = MnemonicOf(r);
      const char* summary = model == CpuModel::kIntel8085 && r.summary8085 ? r.summary8085 : r.summary;
      info[r.code] = OpcodeInfo{r.code,   true,   kTexts.text[r.code], mnemonics[r.code].c_str(),
                                r.name,   r.form, r.reg1,              r.reg2,
                                r.rst,    InstructionLength(r.form),   r.group,
                                summary,  r.tstates, r.tstatesTaken,
                                r.cycles, r.cyclesTaken ? r.cyclesTaken : r.cycles};
    }
  }
};

}  // namespace

const std::array<OpcodeInfo, 256>& OpcodeTable(CpuModel model) {
  static const Table kit(CpuModel::kKit);
  static const Table intel(CpuModel::kIntel8085);
  return model == CpuModel::kKit ? kit.info : intel.info;
}

const char* GroupName(OpGroup group) {
  switch (group) {
    case OpGroup::kDataTransfer: return "Data transfer";
    case OpGroup::kArithmetic: return "Arithmetic";
    case OpGroup::kLogical: return "Logical";
    case OpGroup::kBranch: return "Branch";
    case OpGroup::kStackIoControl: return "Stack, I/O and machine control";
    case OpGroup::kKitOwn: return "Kit's own";
    case OpGroup::kNone: break;
  }
  return "None";
}

int OpcodeOf(std::string_view text) {
  if (text.size() != 2 || !Hexconverter::IsHexDigit(text[0]) || !Hexconverter::IsHexDigit(text[1])) return -1;
  const int v = Hexconverter::equiNum(text[0]) * 16 + Hexconverter::equiNum(text[1]);
  return OpcodeTable()[v].defined ? v : -1;
}

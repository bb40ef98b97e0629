// Branches, the two stacks, ports, the interrupt mask and the kit's own
// three opcodes.
//
// The kit keeps two separate stacks. tem_pnt holds return addresses: only
// calls push it and only returns pop it. MPstack holds four-character data
// entries, high byte first: PUSH, POP, XTHL and the stack-pointer forms use
// it, and there is no stack-pointer register. So POP inside a subroutine
// takes a data entry, never the return address, and RST pushes nothing at
// all: it is a one-byte jump.
//
// Neither stack grows past kStackLimit entries: a push onto a full stack is
// error 07 and changes nothing else, not even the memory entries that
// reading its operand would create. XTHL, INX SP and DCX SP pop before they
// push, so they never meet a full stack.
#include "kitcpu/kit_model.h"

// A return address onto tem_pnt; growing it is a function of its own.
inline void KitModel::PushReturn(int32_t address) {
  if (tem_pnt.size() == tem_pnt.capacity()) return GrowReturns(address);
  tem_pnt.push_back(address);
}

// A jump or call whose condition fails reads no operand, so it creates no
// memory entry.
void KitModel::op_jump(bool taken) {
  if (!taken) {
    pointer = next_;
    return;
  }
#if KIT85_FAST_PATHS
  if (uint32_t word; QuickTarget(word)) {
    pointer = ValueOfWord4(word);
    return;
  }
#endif
  op_jump_any();
}

void KitModel::op_jump_any() { pointer = TargetValue(); }

void KitModel::op_call(bool taken) {
  if (!taken) {
    pointer = next_;
    return;
  }
#if KIT85_FAST_PATHS
  // The push last and a function of its own, so that only a growing
  // stack pays for the growing.
  if (uint32_t word; tem_pnt.size() < kStackLimit && QuickTarget(word)) {
    const int32_t back = next_;
    pointer = ValueOfWord4(word);
    PushReturn(back);
    return;
  }
#endif
  op_call_any();
}

void KitModel::GrowReturns(int32_t address) { tem_pnt.push_back(address); }

void KitModel::op_call_any() {
  if (StackFull(tem_pnt.size())) return;
  const int32_t target = TargetValue();
  tem_pnt.push_back(next_);
  pointer = target;
}

void KitModel::op_ret(bool taken) {
  if (!taken) {
    pointer = next_;
    return;
  }
  if (tem_pnt.empty()) {
    StackEmpty();
    return;
  }
  pointer = tem_pnt.back();
  tem_pnt.pop_back();
}

void KitModel::op_rst(int n) { pointer = 0x2000 + 8 * n; }

void KitModel::op_pchl() { pointer = ValueOfWord4(PairWord(H, L)); }

namespace {

std::string_view WordText(const uint32_t& word) { return std::string_view(reinterpret_cast<const char*>(&word), 4); }

}  // namespace

void KitModel::op_push(const ShortText& hi, const ShortText& lo) {
  if (StackFull(MPstack.size())) return;
  const uint32_t pair = PairWord(hi, lo);
  PUSHST(WordText(pair));
  pointer = next_;
}

void KitModel::op_push_psw() {
  if (StackFull(MPstack.size())) return;
  const uint32_t pair = static_cast<uint32_t>(A.Widened2()) | static_cast<uint32_t>(HexPair(PSWValue())) << 16;
  PUSHST(WordText(pair));
  pointer = next_;
}

// Every data entry has four characters (pair texts, 16-bit operands and
// their successors), and an empty stack pops "0000".
void KitModel::op_pop(ShortText& hi, ShortText& lo) {
  if (!MPstack.empty() && MPstack.back().size() == 4) {
    const std::string& top = MPstack.back();
    hi.assign(top.data(), 2);
    lo.assign(top.data() + 2, 2);
    MPstack.pop_back();
    pointer = next_;
    return;
  }
  Temp_Register = POPST();
  hi = Temp_Register.substr(0, 2);
  lo = Temp_Register.substr(2, 2);
  pointer = next_;
}

void KitModel::op_pop_psw() {
  Temp_Register = POPST();
  A = Temp_Register.substr(0, 2);
  SETPSW(std::string_view(Temp_Register).substr(2, 2));
  pointer = next_;
}

void KitModel::op_xthl() {
  Temp_Register = POPST();
  const uint32_t pair = PairWord(H, L);
  PUSHST(WordText(pair));
  H = Temp_Register.substr(0, 2);
  L = Temp_Register.substr(2, 2);
  pointer = next_;
}

void KitModel::op_sphl() {
  if (StackFull(MPstack.size())) return;
  const uint32_t pair = PairWord(H, L);
  PUSHST(WordText(pair));
  pointer = next_;
}

void KitModel::op_lxi_sp() {
  if (StackFull(MPstack.size())) return;
  const uint32_t target = TargetWord();
  PUSHST(WordText(target));
  pointer = next_;
}

void KitModel::op_inx_sp() {
  Temp_Register = INX(POPST());
  PUSHST(Temp_Register);
  pointer = next_;
}

void KitModel::op_dcx_sp() {
  Temp_Register = DCX(Hexconverter::hexformatter4d(POPST()));
  PUSHST(Temp_Register);
  pointer = next_;
}

// The top entry is read where it stands, not popped.
void KitModel::op_dad_sp() {
  if (MPstack.empty()) {
    StackEmpty();
    return;
  }
  const std::string top = MPstack.back();
  DAD(std::string_view(top).substr(0, 2), std::string_view(top).substr(2, 2));
  pointer = next_;
}

void KitModel::StackEmpty() {
  board_.Error("06", "\nError: Stack empty at : " + Hexconverter::Tohexadecimal4D(pointer));
}

bool KitModel::ShowStackFull() {
  board_.Error("07", "\nError: Stack full at : " + Hexconverter::Tohexadecimal4D(pointer));
  return true;
}

void KitModel::op_in() {
  const int p = ValueOf(Operand(1)) & 0xFF;
  uint8_t v;
  if (board_.DeviceIn(p, v)) {
    const char text[2] = {Hexconverter::equichar(v >> 4), Hexconverter::equichar(v & 15)};
    A.assign(text, 2);
  } else {
    const std::optional<std::string>& port = port_address[static_cast<std::size_t>(p)];
    A = port ? *port : "00";
  }
  pointer = next_;
}

void KitModel::op_out() {
  const ShortText port = Operand(1);
  board_.BeforePortWrite(ValueOf(port) & 0xFF);
  port_address[ValueOf(port) & 0xFF] = A.str();
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(pointer);
  line += ": Set Port : ";
  line += port;
  line += "    with Value ";
  line += A;
  board_.Console(line);
  outport(port);
  pointer = next_;
}

void KitModel::outport(std::string_view hexportid) {
  board_.Out(ValueOf(hexportid), A);
}

// The kit's own 08h: presets the value that a later IN of the port gives.
void KitModel::op_preset_port() {
  const int32_t p = ValueOf(Operand(1)) & 0xFF;
  const std::string value = Operand(2).str();
  board_.BeforePortWrite(p);
  port_address[p] = value;
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(pointer);
  line += ": data on port ";
  line += Hexconverter::Tohexadecimal(p);
  line += " set to ";
  line += value;
  board_.Console(line);
  pointer = next_;
}

// No interrupt state but the mask: RIM gives back what SIM set last.
void KitModel::op_rim() {
  A = Hexconverter::Tohexadecimal(BinConvert::Tointeger(maskstatus));
  pointer = next_;
}

void KitModel::op_sim() {
  Temp_Register = BinConvert::ToBin(ValueOf(A), true, false);
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(pointer);
  line += " : SIM INSTRUCTION CALLED WITH VALUE :   ";
  line += Temp_Register;
  board_.Console(line);
  maskstatus = Temp_Register;
  pointer = next_;
}

// The kit's own EDh: the run loop then counts frame time for operand / 10
// seconds (a 32-bit float) before the next instruction.
void KitModel::op_pause() {
  board_.Pause(static_cast<float>(ValueOf(Operand(1))) / 10.0f);
  pointer = next_;
}

// The kit's own FDh: a numbered marker line in the trace console.
void KitModel::op_mark() {
  dFlag += 1;
  std::string line = "\n On address ";
  line += Hexconverter::Tohexadecimal(pointer);
  line += "-------- flag ";
  line += std::to_string(dFlag);
  line += " -------";
  board_.Console(line);
  pointer = next_;
}

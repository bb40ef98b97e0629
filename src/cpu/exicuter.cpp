#include "cpu/exicuter.h"

#include <cstdio>
#include <cstring>

#include "shell/int_ads.h"

void Exicuter::Create() {
  tem_pnt.clear();
  MPstack.clear();
  compileSucess = false;
  pointer = 0;
  gochk = false;
  A = B = C = D = E = H = L = "00";
  dFlag = 0;
  b2 = b4 = b6 = 0;
}

void Exicuter::Start() {
  port_address.fill(std::nullopt);
  maskstatus = "11111111";
  MPstack.emplace_back("ACBD");
}

void Exicuter::Update() {
  si = Sign;
  ze = Zero;
  ax = AxCy;
  pa = Par;
  ca = Car;
  if (!RunExecute) return;
  // Between two steps of one frame nothing else runs: a step that ended
  // with the register panel refreshed leaves it right for the next one.
  bool panelFresh = false;
  for (int i = 0; i < 10; ++i) panelFresh = Step(panelFresh);
}

void Exicuter::updateExecute() { Step(false); }

bool Exicuter::Step(bool panelFresh) {
  if (!RunExecute) return false;
  if (wat) {
    // The pause counts in 32-bit floats, as the kit's clock does.
    const float now = static_cast<float>(engine_.time());
    if (!delayStarted) {
      intdelayStart = now;
      delayStarted = true;
    } else if (now >= intdelayStart + intdelay) {
      delayStarted = false;
      wat = false;
      intdelay = 0;
    }
    return false;
  }
  if (!panelFresh) Setval();
  if (errorend) {
    errorend = false;
    StopExecution();
    return false;
  }
  if (compileSucess) {
    display_->DatDisp = "  ";
    display_->MemDisp = "E   ";
    StopExecution();
    return false;
  }
  if (pointer >= 0x10000) {
    display_->DisError("00");
    AppendConsole("\n Error: Trying to access unavailable memory: " + Hexconverter::Tohexadecimal4D(pointer));
    StopExecution();
    return false;
  }
  const std::string address = AddressText(pointer);
  const std::string opcode = dat_.Load(address);
  exe(opcode);
  Setval();
  if (executionCount < kTraceLimit) {
    ++executionCount;
    AppendTraceLine(address, opcode);
  }
  if (!errorend) display_->DispRunningMEM(address, opcode);
  return true;
}

void Exicuter::AppendTraceLine(std::string_view address, std::string_view opcode) {
  std::string line;
  line.reserve(128);
  line += '\n';
  line += std::to_string(executionCount);
  line += " | Executed: ";
  line += address;
  line += " | ";
  line += opcode;
  const std::pair<const char*, const std::string*> regs[] = {
      {" | A:", &A}, {", B:", &B}, {", C:", &C}, {", D:", &D}, {", E:", &E}, {", H:", &H}, {", L:", &L}};
  for (const auto& [label, reg] : regs) {
    line += label;
    line += *reg;
  }
  const std::pair<const char*, int32_t> flags[] = {
      {" | S:", si}, {", Z:", ze}, {", Ac:", ax}, {", P:", pa}, {", Cy:", ca}};
  for (const auto& [label, value] : flags) {
    line += label;
    line += std::to_string(value);
  }
  AppendConsole(line);
}

void Exicuter::AppendConsole(std::string_view line) {
  if (console == nullptr) return;
  console->Append(line);
  consoleLineLengths_.push_back(line.size());
  if (consoleLineLengths_.size() > kConsoleLines) {
    console->EraseFront(consoleLineLengths_.front());
    consoleLineLengths_.pop_front();
  }
}

namespace {

// Setval runs twice a step and mostly finds the labels as they are: compare
// the one or two characters of a register text in place.
inline void SetRegisterLabel(engine::Label* label, const std::string& text) {
  const std::string& shown = label->text();
  const std::size_t n = text.size();
  if (shown.size() == n) {
    if (n == 2 && shown[0] == text[0] && shown[1] == text[1]) return;
    if (n == 1 && shown[0] == text[0]) return;
    if (n == 0) return;
  }
  label->SetText(text);
}

// The flag label for each combination of the five flags (0 or 1 each),
// S first: ": S\n: Z\n: AC\n: P\n: CY".
constexpr std::size_t kFlagTextSize = 19;
struct FlagTexts {
  char text[32][kFlagTextSize];
  constexpr FlagTexts() : text() {
    for (int v = 0; v < 32; ++v) {
      for (int i = 0; i < 5; ++i) {
        char* line = text[v] + i * 4;
        line[0] = ':';
        line[1] = ' ';
        line[2] = static_cast<char>('0' + ((v >> (4 - i)) & 1));
        if (i < 4) line[3] = '\n';
      }
    }
  }
};
constexpr FlagTexts kFlagTexts;

}  // namespace

void Exicuter::Setval() {
  SetRegisterLabel(Ae, A);
  SetRegisterLabel(Be, B);
  SetRegisterLabel(Ce, C);
  SetRegisterLabel(De, D);
  SetRegisterLabel(Ee, E);
  SetRegisterLabel(He, H);
  SetRegisterLabel(Le, L);
  const int32_t flags[] = {Sign, Zero, AxCy, Par, Car};
  unsigned index = 0;
  for (int32_t f : flags) {
    if (f != 0 && f != 1) {
      // A flag is 0 or 1 by every rule of the kit; should one ever hold
      // anything else, show it whole.
      std::string slow;
      for (int j = 0; j < 5; ++j) {
        if (j > 0) slow += '\n';
        slow += ": " + std::to_string(flags[j]);
      }
      Flge->SetText(slow);
      return;
    }
    index = index * 2 + static_cast<unsigned>(f);
  }
  const char* text = kFlagTexts.text[index];
  const std::string& shown = Flge->text();
  if (shown.size() == kFlagTextSize && std::memcmp(shown.data(), text, kFlagTextSize) == 0) return;
  Flge->SetText(std::string_view(text, kFlagTextSize));
}

void Exicuter::GO() {
  gochk = true;
  display_->MemMode = true;
  display_->MemDisp = "----";
  display_->DatDisp = "--";
}

void Exicuter::Fill() {
  if (!gochk) {
    display_->DisError("01");
    AppendConsole("\n Error: Unable to fill");
    return;
  }
  errorend = false;
  if (prgmrunblock) prgmrunblock->SetActive(true);
  std::string start = display_->MemDisp;
  for (char& c : start)
    if (c == '-') c = '0';
  StartExecution(start);
}

void Exicuter::StartExecution(std::string_view startadress) {
  if (console) console->Clear();
  consoleLineLengths_.clear();
  compileSucess = false;
  executionCount = 0;
  pointer = Hexconverter::Tointeger(startadress);
  RunExecute = true;
}

void Exicuter::StopExecution() {
  RunExecute = false;
  if (prgmrunblock) prgmrunblock->SetActive(false);
  if (intAd) intAd->showAd();
}

std::string Exicuter::getMdat() {
  return dat_.Load(Hexconverter::hexformatter2d(H) + Hexconverter::hexformatter2d(L));
}

void Exicuter::SetMdat(std::string_view dat) {
  dat_.save(Hexconverter::hexformatter2d(H) + Hexconverter::hexformatter2d(L), dat);
}

void Exicuter::Undefined() {
  display_->DisError("03");
  AppendConsole("\nError: Hexcode error at : " + Hexconverter::Tohexadecimal4D(pointer));
  pointer = 0x10000;
}

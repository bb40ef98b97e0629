#include "panel/display.h"

#include <bit>
#include <cstring>

#include "text/bin_convert.h"

namespace {

// Mend of the address field before next and Pre read it: every character
// that is no uppercase hex digit (a dash, a blank, a letter of "JOCK")
// becomes "0", so the cell shown and stored is the cell whose value the
// field shows.
void CleanAddress(std::string& field) {
  for (char& c : field)
    if (!Hexconverter::IsHexDigit(c)) c = '0';
}

}  // namespace

void Display::AddtoTemMem(std::string_view code) {
  if (MemMode) {
    MemDisp = (MemDisp.size() > 1 ? MemDisp.substr(1, 3) : std::string()) + std::string(code);
  } else {
    DatDisp = (DatDisp.size() > 1 ? DatDisp.substr(1, 1) : std::string()) + std::string(code);
  }
}

void Display::Step(bool forward) {
  run_.gochk = false;
  if (MemDisp == "Err-") return;
  CleanAddress(MemDisp);
  if (MemMode) {
    MemMode = false;
    if (!forward) MemDisp = Hexconverter::hexformatter4d(MemDisp);
  } else {
    dat_.save(MemDisp, DatDisp);
    const int32_t v = Hexconverter::Tointeger(MemDisp);
    if (forward) {
      MemDisp = v == 0xFFFF ? "0000" : Hexconverter::Tohexadecimal4D(v + 1);
    } else {
      MemDisp = v == 0 ? "FFFF" : Hexconverter::Tohexadecimal4D(v - 1);
    }
  }
  DatDisp = dat_.Load(MemDisp);
}

void Display::next() { Step(true); }
void Display::Pre() { Step(false); }

void Display::Reset() {
  run_.gochk = false;
  run_.compileSucess = true;
  MemDisp = "0000";
  DatDisp = dat_.Load("0000");
  MemMode = true;
}

void Display::ResetRunning() {
  resetfont();
  run_.gochk = false;
  run_.compileSucess = true;
  MemDisp = "0000";
  DatDisp = "00";
  MemMode = true;
}

void Display::Relocate() {
  run_.gochk = false;
  MemDisp = "----";
  DatDisp = "--";
  MemMode = true;
}

void Display::clearto00() { DatDisp = "00"; }

void Display::CellChangedElsewhere(std::string_view address, std::string_view before, std::string_view after) {
  if (MemMode || MemDisp != address || DatDisp != before) return;
  DatDisp.assign(after);
}

void Display::DisError(std::string_view Ecod) {
  run_.gochk = false;
  run_.compileSucess = false;
  MemDisp = "Err-";
  DatDisp.assign(Ecod);
  resetfont();
  run_.errorend = true;
}

void Display::resetfont() {
  if (svndisp.empty() || svndisp[0]->font() == digi) return;
  for (std::size_t i = 0; i < 6 && i < svndisp.size(); ++i) svndisp[i]->SetFont(digi);
}

void Display::Create() {
  MemDisp = "0000";
  DatDisp = "00";
  MemMode = true;
  wholecode = std::string(8, ' ');
  digi = extdigi;
  seven = extsevn;
  svndisp = nonstaticsevseg;
  const std::array<engine::Label*, 6> labels = {M1, M2, M3, M4, D1, D2};
  digitLabels_ = labels;
  // The first frame writes every digit.
  unshownDigits_ = (uint64_t{1} << 48) - 1;
}

void Display::Start() {
  MemMode = false;
  Reset();
}

void Display::Draw() {
  char digits[6];
  if (MemDisp.size() >= 4) {
    std::memcpy(digits, MemDisp.data(), 4);
  } else {
    for (std::size_t i = 0; i < 4; ++i) digits[i] = i < MemDisp.size() ? MemDisp[i] : ' ';
  }
  if (DatDisp.size() >= 2) {
    std::memcpy(digits + 4, DatDisp.data(), 2);
  } else {
    for (std::size_t i = 0; i < 2; ++i) digits[4 + i] = i < DatDisp.size() ? DatDisp[i] : ' ';
  }
  // Only Draw writes the digit labels, so it remembers what it gave them
  // (the six characters as one word) and writes the digits that changed:
  // few do, frame to frame.
  uint64_t word = 0;
  std::memcpy(&word, digits, 6);
  for (uint64_t diff = (word ^ shownDigits_) | unshownDigits_; diff != 0;) {
    const int i = std::countr_zero(diff) / 8;
    diff &= ~(uint64_t{0xFF} << (8 * i));
    digitLabels_[i]->SetText(std::string_view(digits + i, 1));
  }
  shownDigits_ = word;
  unshownDigits_ = 0;
}

std::string Display::SegmentTable() {
  std::string t(128, ' ');
  for (int p = 0; p < 128; ++p) {
    int code = p <= 20 ? 194 - p : p <= 32 ? 193 - p : 159 - p;
    t[p] = static_cast<char>(static_cast<unsigned char>(code));
  }
  return t;
}

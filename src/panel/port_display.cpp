// Output ports 18h and 19h: segment patterns into the eight-position
// buffer, and the control byte that clears it and picks the entry mode.
#include "panel/display.h"
#include "panel/segments.h"
#include "text/bin_convert.h"

const char* Display::ActiveField() const {
  if (!svndisp.empty() && svndisp[0]->font() == seven && seven != digi) return "";
  return MemMode ? "address" : "data";
}

std::array<uint8_t, 6> Display::Segments() const {
  std::array<uint8_t, 6> out{};
  const engine::Label* labels[] = {M1, M2, M3, M4, D1, D2};
  for (std::size_t i = 0; i < 6; ++i) {
    const engine::Label* l = labels[i];
    if (l == nullptr || l->text().empty()) continue;
    const char ch = l->text()[0];
    if (l->font() == seven && seven != digi) {
      // Character p of the table is pattern p, which port 18h receives
      // as the byte p shifted left by one (bit 0 drives nothing).
      const std::size_t p = sevensegcode.find(ch);
      if (p != std::string::npos) out[i] = panel::PortSegments(static_cast<uint8_t>(p << 1));
    } else {
      out[i] = panel::DigitFontSegments(ch);
    }
  }
  return out;
}

void Display::setcont(std::string_view contword) {
  MemDisp = "    ";
  DatDisp = "  ";
  wholecode = std::string(8, ' ');
  // The kit compares text, not value: "0" (as XRA A leaves A) selects
  // right entry.
  if (contword == "00") {
    isleftenty = true;
    pos = 0;
  } else {
    isleftenty = false;
  }
}

void Display::setdat(std::string_view hexdata) {
  const int32_t v = Hexconverter::Tointeger(hexdata);
  const std::string b = BinConvert::ToBin(v, false, false);
  // The seven leading bits: for a byte, v shifted right by one.
  const int32_t p = BinConvert::Tointeger("0" + b.substr(0, 7));
  const char c = get7segcode(p);
  if (isleftenty) {
    leftenter(c);
  } else {
    rightenter(c);
  }
}

char Display::get7segcode(int32_t cd) const {
  return cd >= 0 && cd < static_cast<int32_t>(sevensegcode.size()) ? sevensegcode[cd] : ' ';
}

void Display::leftenter(char ch) {
  if (wholecode.empty()) wholecode = std::string(8, ' ');
  std::string next(8, ' ');
  for (int i = 0; i < 8; ++i) next[i] = i < static_cast<int>(wholecode.size()) ? wholecode[i] : ' ';
  if (pos >= 0 && pos < 8) next[pos] = ch;
  pos += 1;
  if (pos >= 8) pos = 0;
  wholecode = next;
  Updatewholecode();
}

void Display::rightenter(char ch) {
  if (wholecode.empty()) wholecode = std::string(8, ' ');
  wholecode = wholecode.substr(1, 7) + ch;
  Updatewholecode();
}

void Display::Updatewholecode() {
  std::string shown = wholecode;
  while (shown.size() < 8) shown.push_back(' ');
  MemDisp = shown.substr(2, 4);
  DatDisp = shown.substr(6, 2);
  if (!svndisp.empty() && svndisp[0]->font() == digi) {
    for (std::size_t i = 0; i < 6 && i < svndisp.size(); ++i) svndisp[i]->SetFont(seven);
  }
}

#include "tools/externalconverter.h"

#include <string>

#include "text/bin_convert.h"
#include "text/hexconverter.h"

std::optional<int32_t> Externalconverter::ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // The magnitude may reach 2^31 for a negative value.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

void Externalconverter::binFormat() {
  platform_.DebugLog("hello");
  const std::string& text = bincode->text();
  if (text.empty()) return;
  if (text.back() != '0' && text.back() != '1') {
    bincode->SetText(std::string_view(text).substr(0, text.size() - 1));
    return;
  }
  const int32_t v = BinConvert::Tointeger(text);
  decicode->SetText(std::to_string(v));
  hexcode->SetText(Hexconverter::Tohexadecimal(v));
}

void Externalconverter::DeciFormat() {
  platform_.DebugLog("hello2");
  const std::string& text = decicode->text();
  if (text.empty()) return;
  const std::optional<int32_t> v = ReadDecimal(text);
  if (!v) return;
  bincode->SetText(BinConvert::convToBin(*v));
  hexcode->SetText(Hexconverter::Tohexadecimal(*v));
}

void Externalconverter::HexFormat() {
  platform_.DebugLog("hello3");
  const std::string& text = hexcode->text();
  if (text.empty()) return;
  if (!Hexconverter::IsHexDigit(text.back())) {
    hexcode->SetText(std::string_view(text).substr(0, text.size() - 1));
    return;
  }
  const int32_t v = Hexconverter::Tointeger(text);
  bincode->SetText(BinConvert::convToBin(v));
  decicode->SetText(std::to_string(v));
}

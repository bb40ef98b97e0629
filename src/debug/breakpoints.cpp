#include "debug/breakpoints.h"

#include "text/hexconverter.h"

namespace debug {

void Breakpoints::Load() {
  Forget();
  const std::string text = store_.GetString(kKey);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j - i == 4) {
      int v = 0;
      bool ok = true;
      for (std::size_t k = i; k < j; ++k) {
        ok = ok && Hexconverter::IsHexDigit(text[k]);
        v = v * 16 + (ok ? Hexconverter::equiNum(text[k]) : 0);
      }
      if (ok && !Has(static_cast<uint16_t>(v))) {
        bits_[v >> 6] |= uint64_t{1} << (v & 63);
        ++count_;
      }
    }
    i = j;
  }
}

void Breakpoints::Forget() {
  bits_.fill(0);
  count_ = 0;
  dirty_ = false;
}

void Breakpoints::Release() {
  held_ = false;
  if (dirty_) Store();
}

bool Breakpoints::Set(uint16_t address) {
  if (Has(address)) return false;
  bits_[address >> 6] |= uint64_t{1} << (address & 63);
  ++count_;
  Store();
  return true;
}

bool Breakpoints::Clear(uint16_t address) {
  if (!Has(address)) return false;
  bits_[address >> 6] &= ~(uint64_t{1} << (address & 63));
  --count_;
  Store();
  return true;
}

std::vector<uint16_t> Breakpoints::List() const {
  std::vector<uint16_t> out;
  out.reserve(count_);
  for (std::size_t w = 0; w < bits_.size(); ++w) {
    for (uint64_t b = bits_[w]; b != 0; b &= b - 1) out.push_back(static_cast<uint16_t>(w * 64 + __builtin_ctzll(b)));
  }
  return out;
}

void Breakpoints::Store() {
  if (held_) {
    dirty_ = true;
    return;
  }
  dirty_ = false;
  if (count_ == 0) {
    store_.Erase(kKey);
    return;
  }
  std::string text;
  text.reserve(count_ * 5);
  for (uint16_t a : List()) {
    if (!text.empty()) text += ' ';
    text += Hexconverter::Tohexadecimal4D(a);
  }
  store_.SetString(kKey, text);
}

}  // namespace debug

// A short text held in place: up to seven characters and their count in
// one 64-bit word, no heap and no pointer. The kit's registers hold texts
// of one or two characters ("5", "3E") nearly always; the same text in a
// ShortText copies, compares and packs as one word.
//
// Longer than seven characters is more than any rule of the kit makes of a
// register (a byte's text, or a difference of two values of at most seven
// hexadecimal digits); assigning one is a broken invariant.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "the characters are the low bytes of the word");

class ShortText {
 public:
  static constexpr std::size_t kMax = 7;

  constexpr ShortText() = default;
  ShortText(std::string_view t) { assign(t); }
  ShortText(const std::string& t) { assign(t); }
  ShortText(const char* t) { assign(std::string_view(t)); }

  ShortText& operator=(std::string_view t) {
    assign(t);
    return *this;
  }
  ShortText& operator=(const std::string& t) {
    assign(t);
    return *this;
  }
  ShortText& operator=(const char* t) {
    assign(std::string_view(t));
    return *this;
  }

  void assign(std::string_view t) {
    assert(t.size() <= kMax);
    const std::size_t n = t.size() < kMax ? t.size() : kMax;
    uint64_t w = 0;
    // The lengths the kit meets (a byte's text, an address) as one load.
    if (n == 2) {
      uint16_t v;
      std::memcpy(&v, t.data(), 2);
      w = v;
    } else if (n == 4) {
      uint32_t v;
      std::memcpy(&v, t.data(), 4);
      w = v;
    } else {
      for (std::size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(t[i])) << (8 * i);
    }
    word_ = w | static_cast<uint64_t>(n) << 56;
  }

  void assign(const char* t, std::size_t n) { assign(std::string_view(t, n)); }

  // Two characters given as one word (the first in the low byte).
  static ShortText Two(uint16_t chars) {
    ShortText t;
    t.word_ = chars | uint64_t{2} << 56;
    return t;
  }
  // The text widened as hexformatter2d does, as one word (the first
  // character in the low byte): one character gets a leading "0", two
  // stay, any other length is "00".
  uint16_t Widened2() const {
    switch (size()) {
      case 2: return static_cast<uint16_t>(word_);
      case 1: return static_cast<uint16_t>('0' | (word_ & 0xFF) << 8);
      default: return static_cast<uint16_t>('0' | '0' << 8);
    }
  }

  std::size_t size() const { return static_cast<std::size_t>(word_ >> 56); }
  bool empty() const { return size() == 0; }
  // The characters, in place (little-endian: the low bytes of the word).
  const char* data() const { return reinterpret_cast<const char*>(&word_); }
  char operator[](std::size_t i) const { return data()[i]; }
  char back() const { return data()[size() - 1]; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size(); }
  std::string_view view() const { return std::string_view(data(), size()); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }

  // The whole text as one word: the characters in the low bytes, the count
  // in the top one. Equal words, equal texts.
  uint64_t word() const { return word_; }
  void set_word(uint64_t w) {
    assert((w >> 56) <= kMax);
    word_ = w;
  }

  void swap(ShortText& o) {
    const uint64_t t = word_;
    word_ = o.word_;
    o.word_ = t;
  }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.word_ == b.word_; }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortText& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == std::string_view(b); }
  friend std::string operator+(const std::string& a, const ShortText& b) { return a + std::string(b.view()); }
  friend std::string operator+(const ShortText& a, const std::string& b) { return std::string(a.view()) + b; }
  friend std::string operator+(const ShortText& a, const char* b) { return std::string(a.view()) + b; }
  friend std::string operator+(const char* a, const ShortText& b) { return a + std::string(b.view()); }
  friend std::string operator+(const ShortText& a, const ShortText& b) { return std::string(a.view()) + std::string(b.view()); }
  friend std::ostream& operator<<(std::ostream& os, const ShortText& t) { return os << t.view(); }

 private:
  // Bytes 0-6: the characters, zero past the count; byte 7: the count.
  uint64_t word_ = 0;
};

// The exact Intel 8085 on the kit's board: memory is the kit's memory (a
// cell is its hex text there, read and written as the kit model reads and
// writes it), ports 18h and 19h drive the digits, OUT writes the console
// line the kit writes, IN reads the port table that OUT and the input-port
// panel set (or the bench's device at the port), HLT ends the run with
// "E   " at the next step, and a cell whose text is no byte is error 03.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/exicuter.h"
#include "i8085/i8085.h"

class KitBoard {
 public:
  explicit KitBoard(Exicuter& x) : x_(x), dat_(x.dat_) {}

  // A cell is two characters in the memory's array, read and written
  // there as one word (the first character in the low byte).
  int Fetch(uint16_t a) {
    const uint16_t w = dat_.LoadWord(a);
    return Hexconverter::ByteOf(static_cast<char>(w), static_cast<char>(w >> 8));
  }
  // A cell's text as the kit's model reads an operand: digit values, the
  // low byte of them.
  uint8_t Read(uint16_t a) {
    const uint16_t w = dat_.LoadWord(a);
    return static_cast<uint8_t>(Hexconverter::equiNum(static_cast<char>(w)) << 4 |
                                Hexconverter::equiNum(static_cast<char>(w >> 8)));
  }
  void Write(uint16_t a, uint8_t v) {
    dat_.SaveWord(a, static_cast<uint16_t>(Hexconverter::equichar(v >> 4) | Hexconverter::equichar(v & 15) << 8));
  }
  uint8_t In(uint8_t port) {
    if (lab::Bus* bus = x_.ActiveBus(); bus != nullptr && bus->Claims(port)) return bus->In(port);
    const std::optional<std::string>& v = x_.port_address[port];
    return v ? ByteOf(*v) : 0;
  }
  void Out(uint8_t port, uint8_t v);
  void Halt() {
    x_.compileSucess = true;
    x_.display_->resetfont();
  }
  void Undefined(uint16_t a);
  bool Sid() const { return x_.ActiveBus() != nullptr && x_.ActiveBus()->Sid(); }
  void Sod(bool level) {
    if (lab::Bus* bus = x_.ActiveBus()) bus->Sod(level);
  }

  static uint8_t ByteOf(std::string_view t) {
    int32_t v = 0;
    for (char c : t) v = v * 16 + Hexconverter::equiNum(c);
    return static_cast<uint8_t>(v);
  }
  static void ByteChars(uint8_t v, char out[2]) {
    out[0] = Hexconverter::equichar(v >> 4);
    out[1] = Hexconverter::equichar(v & 15);
  }

 private:
  Exicuter& x_;
  Dat& dat_;
};

struct ExactModel {
  explicit ExactModel(Exicuter& x) : board(x), cpu(board) {}
  KitBoard board;
  i8085::Core<KitBoard> cpu;
};

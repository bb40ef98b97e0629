// The shadow 8085: an exact Intel 8085 that runs beside the kit's model on
// a copy of the machine (its 64 KiB as bytes, the kit's registers and
// flags, the program counter; the stack pointer at 0000h, so that its
// stack grows down from the top of memory), one instruction after each of
// the kit's, its IN reading the byte the kit's IN read. After every step the two are
// compared: the registers A to L, the flags S Z AC P CY, the program
// counter and the cells either of them wrote. The first instruction after
// which they differ is kept, with a sentence that names it and why.
//
// The kit keeps return addresses and data on two stacks of its own; the
// 8085 keeps both in memory at SP. Its stack writes are therefore not
// compared; what a program reads back (a POP, a RET) shows in the
// registers and the program counter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "i8085/i8085.h"

class Exicuter;

namespace scope {

struct Divergence {
  uint16_t at = 0;
  std::string what;
};

class Shadow {
 public:
  explicit Shadow(Exicuter& x) : x_(x), cpu_(board_) { Sync(); }

  // Starts again from the machine as it stands (a run or single stepping
  // begins); forgets a divergence.
  void Sync();
  void BeforeKitStep();
  void AfterKitStep();
  const std::optional<Divergence>& diverged() const { return diverged_; }
  const i8085::Registers& registers() const { return cpu_.regs; }

  // The board of the shadow: its own memory; IN reads what the kit read.
  struct Board {
    std::array<uint8_t, 65536> mem{};
    uint16_t written[8] = {};
    int writes = 0;
    int Fetch(uint16_t a) const { return mem[a]; }
    uint8_t Read(uint16_t a) const { return mem[a]; }
    void Write(uint16_t a, uint8_t v) {
      mem[a] = v;
      if (writes < 8) written[writes++] = a;
    }
    uint8_t inValue = 0;  // what the kit's IN of this step read
    uint8_t In(uint8_t) const { return inValue; }
    void Out(uint8_t, uint8_t) {}
    void Halt() {}
    void Undefined(uint16_t) {}
    bool Sid() const { return false; }
    void Sod(bool) {}
  };

 private:
  // Calls note(name, kit's value, 8085's value) for each difference.
  template <class Note>
  void Compare(Note&& note) const;
  std::string Explain(uint8_t op, const std::string& differs, const std::string& kitSide,
                      const std::string& exactSide) const;

  Exicuter& x_;
  Board board_;
  i8085::Core<Board> cpu_;
  std::optional<Divergence> diverged_;
  // Before the kit's step: where it was, and the cells it may write.
  uint16_t at_ = 0;
  uint16_t sp_ = 0;  // the 8085's SP before the step
  uint8_t op_ = 0;
  uint16_t kitTargets_[2] = {};
  int kitTargetCount_ = 0;
  bool ran_ = false;
};

}  // namespace scope

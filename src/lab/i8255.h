// The Intel 8255A programmable peripheral interface at four ports: A, B,
// C and the control word (offsets 0 to 3).
//
// Control word, D7 = 1 (mode set):
//   D6-D5  group A mode: 00 mode 0, 01 mode 1, 1x mode 2
//   D4     port A: 1 input, 0 output
//   D3     port C upper (PC4-7): 1 input, 0 output
//   D2     group B mode: 0 mode 0, 1 mode 1
//   D1     port B: 1 input, 0 output
//   D0     port C lower (PC0-3): 1 input, 0 output
// A mode set clears every output latch and the handshake flip-flops.
// Control word, D7 = 0 (bit set/reset of port C): D3-D1 the bit, D0 the
// level. On a line that is a handshake's STB or ACK it sets that group's
// interrupt enable (INTE) instead.
//
// Mode 1 lines:          group A input  group A output  group B input  group B output
//   INTR (out)                PC3           PC3             PC0            PC0
//   IBF / OBF (out)           PC5 IBF       PC7 OBF         PC1 IBF        PC1 OBF
//   STB / ACK (in, low)       PC4 STB       PC6 ACK         PC2 STB        PC2 ACK
//   INTE (bit set/reset)      PC4           PC6             PC2            PC2
// Mode 2 (group A only): PC3 INTR, PC4 STB, PC5 IBF, PC6 ACK, PC7 OBF; port A
// drives its lines only while ACK is low.
// STB low loads the input latch and sets IBF; an IN of the port clears IBF.
// An OUT sets OBF (low); ACK low clears it. INTR is INTE and IBF with STB
// high (input), INTE and OBF clear with ACK high (output). Reading port C
// in mode 1 or 2 gives these flip-flops, with INTE at the STB and ACK bits.
// Power-on: every port an input in mode 0 (control word 9Bh).
// Not done: the control register cannot be read (it gives FFh).
#pragma once

#include <cstdint>
#include <string>

#include "lab/bus.h"

namespace lab {

class I8255 final : public Device {
 public:
  static constexpr Type kType = Type::kI8255;
  Type type() const override { return kType; }
  explicit I8255(int port);

  // Pins 0-7 PA0-7, 8-15 PB0-7, 16-23 PC0-7.
  static constexpr int kPa = 0, kPb = 8, kPc = 16;

  int PortCount() const override { return 4; }
  uint8_t In(int offset, Time now) override;
  void Out(int offset, uint8_t v, Time now) override;
  int PinCount() const override { return 24; }
  std::string PinName(int pin) const override;
  bool Drives(int pin) const override;
  bool Level(int pin) const override;
  bool Pull(int) const override { return true; }
  void InputsChanged(Time now) override;
  void Reset(Time now) override;
  void AppendJson(std::string& out) const override;

  uint8_t control() const { return control_; }
  // The level of each line of a port as the chip sees it.
  uint8_t Lines(int port) const;

 private:
  // What each line of port C does.
  enum class Role : uint8_t { kIn, kOut, kIntrA, kIbfA, kObfA, kStbA, kAckA, kIntrB, kIbfB, kObfB, kStbB, kAckB };
  void SetControl(uint8_t v, Time now);
  void SetBit(int bit, bool level, Time now);
  void Handshake(Time now);
  uint8_t InputByte(int firstPin) const;
  bool RoleLevel(Role r) const;
  bool aIn() const { return (control_ & 0x10) != 0; }
  bool bIn() const { return (control_ & 0x02) != 0; }
  int modeA() const { return (control_ & 0x40) ? 2 : (control_ >> 5) & 1; }
  int modeB() const { return (control_ >> 2) & 1; }

  uint8_t control_ = 0x9B;
  uint8_t latch_[3] = {0, 0, 0};  // output latches A, B, C
  uint8_t inLatchA_ = 0, inLatchB_ = 0;
  Role roles_[8] = {};
  bool intePc4_ = false, intePc6_ = false, intePc2_ = false;  // INTE by the line that sets it
  bool ibfA_ = false, obfA_ = false, ibfB_ = false, obfB_ = false;  // obf: data waiting (the line low)
  bool stbA_ = true, ackA_ = true, stbB_ = true, ackB_ = true;      // the strobe lines as last seen
};

}  // namespace lab

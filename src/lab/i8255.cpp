#include "lab/i8255.h"

namespace lab {

I8255::I8255(int port) : Device("8255@" + Hex2(static_cast<unsigned>(port)), port) { SetControl(0x9B, 0); }

std::string I8255::PinName(int pin) const {
  static const char* ports[] = {"PA", "PB", "PC"};
  return std::string(ports[pin / 8]) + static_cast<char>('0' + pin % 8);
}

void I8255::Reset(Time now) { SetControl(0x9B, now); }

void I8255::SetControl(uint8_t v, Time now) {
  control_ = v;
  latch_[0] = latch_[1] = latch_[2] = 0;
  inLatchA_ = inLatchB_ = 0;
  intePc4_ = intePc6_ = intePc2_ = false;
  ibfA_ = obfA_ = ibfB_ = obfB_ = false;
  for (int i = 0; i < 8; ++i) roles_[i] = (v & (i < 4 ? 0x01 : 0x08)) ? Role::kIn : Role::kOut;
  if (modeB() == 1) {
    roles_[0] = Role::kIntrB;
    roles_[1] = bIn() ? Role::kIbfB : Role::kObfB;
    roles_[2] = bIn() ? Role::kStbB : Role::kAckB;
  }
  if (modeA() != 0) {
    roles_[3] = Role::kIntrA;
    if (modeA() == 2 || aIn()) {
      roles_[4] = Role::kStbA;
      roles_[5] = Role::kIbfA;
    }
    if (modeA() == 2 || !aIn()) {
      roles_[6] = Role::kAckA;
      roles_[7] = Role::kObfA;
    }
  }
  stbA_ = Input(kPc + 4);
  ackA_ = Input(kPc + 6);
  stbB_ = ackB_ = Input(kPc + 2);
  OutputsChanged(0, 24, now);
}

bool I8255::RoleLevel(Role r) const {
  switch (r) {
    case Role::kIntrA: {
      const bool in = (modeA() == 2 || aIn()) && intePc4_ && ibfA_ && stbA_;
      const bool out = (modeA() == 2 || !aIn()) && intePc6_ && !obfA_ && ackA_;
      return in || out;
    }
    case Role::kIntrB: return bIn() ? intePc2_ && ibfB_ && stbB_ : intePc2_ && !obfB_ && ackB_;
    case Role::kIbfA: return ibfA_;
    case Role::kIbfB: return ibfB_;
    case Role::kObfA: return !obfA_;
    case Role::kObfB: return !obfB_;
    default: return false;
  }
}

bool I8255::Drives(int pin) const {
  if (pin < kPb) return modeA() == 2 ? !ackA_ : !aIn();
  if (pin < kPc) return !bIn();
  const Role r = roles_[pin - kPc];
  return r != Role::kIn && r != Role::kStbA && r != Role::kAckA && r != Role::kStbB && r != Role::kAckB;
}

bool I8255::Level(int pin) const {
  if (pin < kPc) return (latch_[pin / 8] >> (pin % 8)) & 1;
  const Role r = roles_[pin - kPc];
  if (r == Role::kOut) return (latch_[2] >> (pin - kPc)) & 1;
  return RoleLevel(r);
}

uint8_t I8255::InputByte(int first) const {
  unsigned v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(Input(first + i)) << i;
  return static_cast<uint8_t>(v);
}

uint8_t I8255::Lines(int port) const {
  unsigned v = 0;
  for (int i = 0; i < 8; ++i) {
    const int pin = port * 8 + i;
    const bool level = net(pin) >= 0 ? Input(pin) : Drives(pin) ? Level(pin) : Pull(pin);
    v |= static_cast<unsigned>(level) << i;
  }
  return static_cast<uint8_t>(v);
}

void I8255::InputsChanged(Time now) {
  const bool stbA = Input(kPc + 4), ackA = Input(kPc + 6), sb = Input(kPc + 2);
  const bool aStrobed = roles_[4] == Role::kStbA, aAcked = roles_[6] == Role::kAckA;
  const bool bStrobed = roles_[2] == Role::kStbB, bAcked = roles_[2] == Role::kAckB;
  bool changed = false;
  // STB low loads the input latch; ACK low takes the data out.
  if (aStrobed && stbA_ && !stbA) {
    inLatchA_ = InputByte(kPa);
    ibfA_ = true;
  }
  if (bStrobed && stbB_ && !sb) {
    inLatchB_ = InputByte(kPb);
    ibfB_ = true;
  }
  if (aAcked && ackA_ && !ackA) obfA_ = false;
  if (bAcked && ackB_ && !sb) obfB_ = false;
  changed = stbA != stbA_ || ackA != ackA_ || sb != stbB_;
  const bool ackMoved = modeA() == 2 && ackA != ackA_;
  stbA_ = stbA;
  ackA_ = ackA;
  stbB_ = ackB_ = sb;
  if (ackMoved) OutputsChanged(kPa, 8, now);
  if (changed) OutputsChanged(kPc, 8, now);
}

uint8_t I8255::In(int offset, Time now) {
  switch (offset) {
    case 0: {
      if (modeA() == 0) return aIn() ? InputByte(kPa) : latch_[0];
      if (modeA() == 1 && !aIn()) return latch_[0];
      const uint8_t v = inLatchA_;
      if (ibfA_) {
        ibfA_ = false;
        OutputsChanged(kPc, 8, now);
      }
      return v;
    }
    case 1: {
      if (!bIn()) return latch_[1];
      if (modeB() == 0) return InputByte(kPb);
      const uint8_t v = inLatchB_;
      if (ibfB_) {
        ibfB_ = false;
        OutputsChanged(kPc, 8, now);
      }
      return v;
    }
    case 2: {
      unsigned v = 0;
      for (int i = 0; i < 8; ++i) {
        bool b;
        switch (roles_[i]) {
          case Role::kIn: b = Input(kPc + i); break;
          case Role::kOut: b = (latch_[2] >> i) & 1; break;
          case Role::kStbA: b = intePc4_; break;
          case Role::kAckA: b = intePc6_; break;
          case Role::kStbB:
          case Role::kAckB: b = intePc2_; break;
          default: b = RoleLevel(roles_[i]); break;
        }
        v |= static_cast<unsigned>(b) << i;
      }
      return static_cast<uint8_t>(v);
    }
    default: return 0xFF;
  }
}

void I8255::Out(int offset, uint8_t v, Time now) {
  switch (offset) {
    case 0:
      latch_[0] = v;
      if (modeA() == 2 || (modeA() == 1 && !aIn())) obfA_ = true;
      OutputsChanged(kPa, 8, now);
      if (modeA() != 0) OutputsChanged(kPc, 8, now);
      break;
    case 1:
      latch_[1] = v;
      if (modeB() == 1 && !bIn()) obfB_ = true;
      OutputsChanged(kPb, 8, now);
      if (modeB() != 0) OutputsChanged(kPc, 8, now);
      break;
    case 2:
      latch_[2] = v;
      OutputsChanged(kPc, 8, now);
      break;
    default:
      if (v & 0x80) {
        SetControl(v, now);
      } else {
        SetBit((v >> 1) & 7, v & 1, now);
      }
      break;
  }
}

void I8255::SetBit(int bit, bool level, Time now) {
  switch (roles_[bit]) {
    case Role::kStbA: intePc4_ = level; break;
    case Role::kAckA: intePc6_ = level; break;
    case Role::kStbB:
    case Role::kAckB: intePc2_ = level; break;
    case Role::kIn:
    case Role::kOut:
      latch_[2] = static_cast<uint8_t>(level ? latch_[2] | (1u << bit) : latch_[2] & ~(1u << bit));
      break;
    default: return;  // the handshake's own outputs are the chip's
  }
  OutputsChanged(kPc, 8, now);
}

void I8255::AppendJson(std::string& out) const {
  const char* groupA = modeA() == 2 ? "both" : aIn() ? "in" : "out";
  out += "{\"chip\":\"8255\",\"port\":\"" + Hex2(static_cast<unsigned>(port())) + "\",\"control\":\"" + Hex2(control_) +
         "\",\"dirs\":{\"A\":\"" + groupA + "\",\"B\":\"" + (bIn() ? "in" : "out") + "\",\"CL\":\"" +
         ((control_ & 0x01) ? "in" : "out") + "\",\"CH\":\"" + ((control_ & 0x08) ? "in" : "out") +
         "\"},\"modes\":{\"A\":" + std::to_string(modeA()) + ",\"B\":" + std::to_string(modeB()) + "},\"A\":\"" +
         Hex2(Lines(0)) + "\",\"B\":\"" + Hex2(Lines(1)) + "\",\"C\":\"" + Hex2(Lines(2)) + "\"}";
}

}  // namespace lab

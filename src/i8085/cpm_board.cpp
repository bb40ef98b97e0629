#include "i8085/cpm_board.h"

namespace cpm {

bool Machine::Load(std::string_view image) {
  if (image.size() > kMaxProgram) return false;
  cpu.Reset();
  board.mem.fill(0);
  for (std::size_t i = 0; i < image.size(); ++i) board.mem[0x100 + i] = static_cast<uint8_t>(image[i]);
  // 0000h: JMP to the warm boot; 0005h: JMP to the BDOS, whose address
  // programs read as the top of their memory.
  board.mem[0x0000] = 0xC3;
  board.mem[0x0005] = 0xC3;
  board.mem[0x0006] = kBdosTop & 0xFF;
  board.mem[0x0007] = kBdosTop >> 8;
  // The BDOS's own code is a RET: it runs after the call is served.
  board.mem[kBdosTop] = 0xC9;
  cpu.regs.sp = kBdosTop;
  cpu.regs.sp = static_cast<uint16_t>(cpu.regs.sp - 2);  // a return to 0000h
  board.mem[cpu.regs.sp] = 0;
  board.mem[cpu.regs.sp + 1] = 0;
  cpu.regs.pc = 0x100;
  return true;
}

void Machine::Bdos(std::string& out) {
  const i8085::Registers& r = cpu.regs;
  switch (r.r[i8085::kC]) {
    case 2:
      out += static_cast<char>(r.r[i8085::kE]);
      break;
    case 9:
      for (uint16_t a = r.de(), n = 0; n < 0xFFFF && board.mem[a] != '$'; ++a, ++n) out += static_cast<char>(board.mem[a]);
      break;
    default:
      break;
  }
}

End Machine::Run(uint64_t maxSteps, std::string& out) {
  i8085::Registers& r = cpu.regs;
  for (;;) {
    if (r.pc == 0x0000) return End::kWarmBoot;
    // A run that reaches its limit with the program at 0005h stops before
    // the BDOS: the next run serves the call, once.
    if (r.instructions >= maxSteps) return End::kStepLimit;
    // The BDOS is served as the program enters it; the JMP at 0005h and
    // the RET behind it then run as instructions of the program.
    if (r.pc == 0x0005) Bdos(out);
    cpu.Run(maxSteps - r.instructions, [](const i8085::Registers& now) { return now.pc <= 0x0005 && (now.pc == 0x0000 || now.pc == 0x0005); });
    if (r.halted) return End::kHalted;
  }
}

}  // namespace cpm

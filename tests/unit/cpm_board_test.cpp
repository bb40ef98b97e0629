// The bare CP/M machine of `kit85 cpm`: its BDOS serves each call once,
// however the runs that drive it are cut into slices of instructions.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "i8085/cpm_board.h"

namespace {

// Prints A, then the string "BC$", then A again, and warm boots:
//   0100 MVI C,2; MVI E,'A'; CALL 5      (three instructions, then the BDOS)
//   0107 MVI C,9; LXI D,0119h; CALL 5
//   010F MVI C,2; MVI E,'A'; CALL 5
//   0116 JMP 0
//   0119 'BC$'
const std::string kProgram = std::string(
    "\x0E\x02\x1E\x41\xCD\x05\x00"
    "\x0E\x09\x11\x19\x01\xCD\x05\x00"
    "\x0E\x02\x1E\x41\xCD\x05\x00"
    "\xC3\x00\x00"
    "BC$", 28);

TEST(CpmBoard, EachBdosCallIsServedOnceWhereverASliceEnds) {
  // Whole runs, and runs cut after every number of instructions up to the
  // end, the cuts falling on each CALL, on the BDOS's entry and after it.
  std::string whole;
  {
    auto m = std::make_unique<cpm::Machine>();
    ASSERT_TRUE(m->Load(kProgram));
    EXPECT_EQ(m->Run(1000, whole), cpm::End::kWarmBoot);
  }
  EXPECT_EQ(whole, "ABCA");
  for (uint64_t slice = 1; slice <= 24; ++slice) {
    auto m = std::make_unique<cpm::Machine>();
    ASSERT_TRUE(m->Load(kProgram));
    std::string out;
    cpm::End end = cpm::End::kStepLimit;
    for (uint64_t limit = slice; end == cpm::End::kStepLimit && limit < 1000; limit += slice) end = m->Run(limit, out);
    EXPECT_EQ(end, cpm::End::kWarmBoot) << "slices of " << slice;
    EXPECT_EQ(out, whole) << "slices of " << slice;
  }
}

TEST(CpmBoard, ARunStoppedAtTheBdosEntryHasNotServedIt) {
  auto m = std::make_unique<cpm::Machine>();
  ASSERT_TRUE(m->Load(kProgram));
  std::string out;
  EXPECT_EQ(m->Run(3, out), cpm::End::kStepLimit);  // the CALL done, pc at 0005h
  EXPECT_EQ(m->cpu.regs.pc, 0x0005);
  EXPECT_EQ(out, "");
  EXPECT_EQ(m->Run(4, out), cpm::End::kStepLimit);
  EXPECT_EQ(out, "A");
}

}  // namespace

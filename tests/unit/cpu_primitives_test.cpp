// The arithmetic, flag and stack primitives, case by case, with the kit's
// own flag model (not the 8085's) as the expected values.
#include <gtest/gtest.h>

#include "kit_fixture.h"

namespace {

struct ArithCase {
  int32_t op1, op2, icar;
  const char* result;
  const char* flags;  // S Z AC P CY
};

TEST(CpuPrimitives, Add) {
  const ArithCase cases[] = {
      {0x12, 0x34, 0, "46", "00000"},
      {0x04, 0x01, 0, "5", "00010"},   // one character
      {0x00, 0x00, 0, "0", "01010"},
      {0x0F, 0x01, 0, "10", "00100"},
      {0xFF, 0x01, 0, "00", "00101"},  // Zero and Par of the unreduced sum
      {0x7F, 0x01, 0, "80", "00100"},  // Sign stays 0
      {0xFF, 0xFF, 1, "FF", "00101"},
      {0x80, 0x80, 0, "00", "00001"},
      {0x01, 0x01, 1, "3", "00010"},
      {0x08, 0x07, 1, "10", "00100"},  // the carry-in counts for AxCy
  };
  for (const ArithCase& c : cases) {
    Kit kit;
    kit.SetFlags("11111");
    EXPECT_EQ(kit.cpu().Add(c.op1, c.op2, c.icar), c.result) << c.op1 << " + " << c.op2 << " + " << c.icar;
    EXPECT_EQ(kit.Flags(), c.flags) << c.op1 << " + " << c.op2 << " + " << c.icar;
  }
}

TEST(CpuPrimitives, Sub) {
  const ArithCase cases[] = {
      {0x46, 0x34, 0, "12", "00010"},
      {0x34, 0x34, 0, "0", "01010"},
      {0x05, 0x06, 0, "FF", "10101"},  // Par of the magnitude 1
      {0x00, 0x01, 0, "FF", "10101"},
      {0x01, 0xFF, 0, "02", "10101"},
      {0x10, 0x01, 0, "F", "00110"},
      {0x43, 0x05, 1, "3D", "00100"},
      {0x00, 0xFF, 1, "00", "10101"},  // magnitude 256: "100" widens to "00"
      {0x90, 0x10, 0, "80", "00000"},  // Sign is the borrow, not bit 7
      {0x05, 0x04, 1, "0", "01010"},
  };
  for (const ArithCase& c : cases) {
    Kit kit;
    kit.SetFlags("11111");
    EXPECT_EQ(kit.cpu().Sub(c.op1, c.op2, c.icar), c.result) << c.op1 << " - " << c.op2 << " - " << c.icar;
    EXPECT_EQ(kit.Flags(), c.flags) << c.op1 << " - " << c.op2 << " - " << c.icar;
  }
}

TEST(CpuPrimitives, DaaChangesOnlyAAxCyAndCar) {
  struct Case {
    const char* a;
    int32_t axcy, car;
    const char* result;
    int32_t axcyAfter, carAfter;
  } const cases[] = {
      {"9A", 0, 0, "00", 1, 1}, {"9B", 0, 0, "01", 1, 1}, {"3C", 0, 0, "42", 1, 0},
      {"0F", 0, 0, "15", 1, 0}, {"99", 0, 0, "99", 0, 0}, {"A0", 0, 0, "00", 0, 1},
      {"20", 0, 1, "80", 0, 1}, {"15", 1, 0, "1B", 1, 0}, {"5", 0, 0, "05", 0, 0},
      {"", 0, 0, "00", 0, 0},   {"123", 0, 0, "00", 0, 0}, {"FF", 1, 1, "65", 1, 1},
  };
  for (const Case& c : cases) {
    Kit kit;
    Exicuter& cpu = kit.cpu();
    cpu.A = c.a;
    cpu.Sign = cpu.Zero = cpu.Par = 1;
    cpu.AxCy = c.axcy;
    cpu.Car = c.car;
    cpu.DAA();
    EXPECT_EQ(cpu.A, c.result) << c.a;
    EXPECT_EQ(cpu.AxCy, c.axcyAfter) << c.a;
    EXPECT_EQ(cpu.Car, c.carAfter) << c.a;
    EXPECT_EQ(cpu.Sign + cpu.Zero + cpu.Par, 3) << c.a;
  }
}

TEST(CpuPrimitives, DadAddsIntoHLAndSetsOnlyCar) {
  struct Case {
    const char *h, *l, *msr, *lsr, *hAfter, *lAfter;
    int32_t car;
  } const cases[] = {
      {"12", "34", "00", "01", "12", "35", 0},
      {"FF", "FF", "00", "01", "00", "00", 1},
      {"0", "5", "1", "0", "01", "05", 0},
      {"80", "00", "80", "00", "00", "00", 1},
      {"00", "00", "00", "00", "00", "00", 0},
  };
  for (const Case& c : cases) {
    Kit kit;
    Exicuter& cpu = kit.cpu();
    cpu.H = c.h;
    cpu.L = c.l;
    kit.SetFlags("11110");
    cpu.DAD(c.msr, c.lsr);
    EXPECT_EQ(cpu.H, c.hAfter) << c.h << c.l << " + " << c.msr << c.lsr;
    EXPECT_EQ(cpu.L, c.lAfter) << c.h << c.l << " + " << c.msr << c.lsr;
    EXPECT_EQ(kit.Flags(), std::string("1111") + static_cast<char>('0' + c.car));
  }
}

TEST(CpuPrimitives, IncrementAndDecrementOfAPair) {
  struct Case {
    const char *in, *inx, *dcx;
  } const cases[] = {
      {"1234", "1235", "1233"}, {"00FF", "0100", "00FE"}, {"FFFF", "0000", "FFFE"},
      {"0000", "0001", "FFFF"}, {"0100", "0101", "00FF"}, {"", "0001", "FFFF"},
      {"0001", "0002", "0000"},
  };
  Kit kit;
  for (const Case& c : cases) {
    EXPECT_EQ(kit.cpu().INX(c.in), c.inx) << c.in;
    EXPECT_EQ(kit.cpu().DCX(c.in), c.dcx) << c.in;
  }
}

TEST(CpuPrimitives, AnticlockstringMovesTheLastCharacterToTheFront) {
  EXPECT_EQ(Exicuter::anticlockstring("A50"), "0A5");
  EXPECT_EQ(Exicuter::anticlockstring("7"), "7");
  EXPECT_EQ(Exicuter::anticlockstring("1230"), "0123");
}

TEST(CpuPrimitives, DataStackPushAndPop) {
  Kit kit;
  Exicuter& cpu = kit.cpu();
  ASSERT_EQ(cpu.MPstack, std::vector<std::string>{"ACBD"});  // pushed when the scene starts
  cpu.PUSHST("1234");
  EXPECT_EQ(cpu.POPST(), "1234");
  EXPECT_EQ(cpu.POPST(), "ACBD");
  EXPECT_EQ(cpu.POPST(), "0000");  // empty: nothing removed, nothing fails
  EXPECT_TRUE(cpu.MPstack.empty());
}

TEST(CpuPrimitives, FlagByteBothWays) {
  struct Case {
    const char* byte;
    const char* fields;  // S Z b2 AC b4 P b6 CY
    const char* back;
  } const cases[] = {
      {"D7", "11010111", "D7"}, {"2", "00000010", "2"},  {"02", "00000010", "2"},
      {"95", "10010101", "95"}, {"44", "01000100", "44"}, {"00", "00000000", "0"},
      {"FF", "11111111", "FF"}, {"28", "00101000", "28"},
  };
  for (const Case& c : cases) {
    Kit kit;
    Exicuter& cpu = kit.cpu();
    cpu.SETPSW(c.byte);
    const int32_t got[8] = {cpu.Sign, cpu.Zero, cpu.b2, cpu.AxCy, cpu.b4, cpu.Par, cpu.b6, cpu.Car};
    std::string fields;
    for (int32_t v : got) fields += static_cast<char>('0' + v);
    EXPECT_EQ(fields, c.fields) << c.byte;
    EXPECT_EQ(cpu.GETPSW(), c.back) << c.byte;
  }
}

TEST(CpuPrimitives, Rotations) {
  enum Op { kRlc, kRrc, kRal, kRar };
  struct Case {
    Op op;
    const char* in;
    int32_t car;
    const char* out;
    int32_t carAfter;
  } const cases[] = {
      {kRlc, "80", 0, "1", 1},  {kRlc, "01", 1, "2", 0},  {kRlc, "5", 0, "A", 0},
      {kRrc, "01", 0, "80", 1}, {kRrc, "80", 1, "40", 0},
      {kRal, "80", 0, "0", 1},  {kRal, "55", 1, "AB", 0}, {kRal, "0", 1, "1", 0},
      {kRar, "01", 1, "80", 1}, {kRar, "AA", 0, "55", 0}, {kRar, "01", 0, "0", 1},
  };
  for (const Case& c : cases) {
    Kit kit;
    Exicuter& cpu = kit.cpu();
    kit.SetFlags("11110");
    cpu.Car = c.car;
    std::string out;
    switch (c.op) {
      case kRlc: out = cpu.RLC(c.in); break;
      case kRrc: out = cpu.RRC(c.in); break;
      case kRal: out = cpu.RAL(c.in); break;
      case kRar: out = cpu.RAR(c.in); break;
    }
    EXPECT_EQ(out, c.out) << c.op << " " << c.in;
    EXPECT_EQ(cpu.Car, c.carAfter) << c.op << " " << c.in;
    EXPECT_EQ(cpu.Sign + cpu.Zero + cpu.AxCy + cpu.Par, 4) << "only Car changes";
  }
}

}  // namespace

// Hex and binary text: the conversions every register, cell and address of
// the kit goes through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/bin_convert.h"
#include "text/hexconverter.h"
#include "text/number_text.h"
#include "text/short_text.h"

namespace {

// Checks the conversions between numbers and their hex, binary and decimal texts, mostly by
// running tables of input and expected output. The error recorder stands in for a display: a
// converter receives it as an argument, and the test then reads which codes arrived and in what
// order. ShortText is compared with std::string_view and the number formatting with the C
// library's snprintf, so those expected values are computed rather than listed. Tests share no
// state; recorders, flags and the random generator are local to the test that uses them.
struct RecordingErrors : ErrorDisplay {
  // Builds a string of its own from the view, so a recorded code stays valid after the caller's
  // text is gone.
  void DisError(std::string_view code) override { codes.emplace_back(code); }
  std::vector<std::string> codes;
};

TEST(Hexconverter, TohexadecimalWritesShortUppercaseAndSignedMagnitudes) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "0"},       {9, "9"},         {15, "F"},    {16, "10"},     {255, "FF"},
      {4096, "1000"}, {65535, "FFFF"},  {65536, "10000"}, {2147483647, "7FFFFFFF"},
      // Negative values carry the sign in front of their magnitude.
      {-1, "-1"},     {-16, "-10"},     {-26, "-1A"}, {-256, "-100"}, {INT32_MIN, "-80000000"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(Hexconverter::Tohexadecimal(v), want) << v;
}

// Each character shifts the value by one hex digit, and a non-digit shifts in a 0: "5 " is 5 * 16
// + 0 = 80, "-1" is 0 * 16 + 1 = 1. Lowercase letters are non-digits too, so "ff" gives 0.
TEST(Hexconverter, TointegerIsExactAndCountsNonDigitsAsZero) {
  const std::pair<const char*, int32_t> cases[] = {
      {"", 0},           {"0", 0},          {"05", 5},         {"FF", 255},       {"ff", 0},
      {"FFFF", 65535},   {"10000", 65536},  {"1G", 16},        {"5 ", 80},        {" 5", 5},
      {"-1", 1},         {"----", 0},       {"FFFFFF", 16777215},
      // Exact where single precision would round.
      {"1000001", 16777217}, {"FFFFFFF", 268435455}, {"7FFFFFFF", 2147483647},
      // 2^31 and more saturate, whatever the length.
      {"80000000", 2147483647}, {"FFFFFFFF", 2147483647}, {"100000000", 2147483647},
      {"100000000000000000000000000000000000", 2147483647},
      {"00000000000000000000000000000000000005", 5},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(Hexconverter::Tointeger(text), want) << '"' << text << '"';
}

// Covers 0 to FFFF only. Negative values would not come back, since reading drops the sign that
// writing puts in front.
TEST(Hexconverter, RoundTripsEveryAddress) {
  for (int32_t v = 0; v <= 0xFFFF; ++v) {
    ASSERT_EQ(Hexconverter::Tointeger(Hexconverter::Tohexadecimal(v)), v);
    ASSERT_EQ(Hexconverter::Tointeger(Hexconverter::Tohexadecimal4D(v)), v);
  }
}

// The content is not inspected: text that is too short gets zeros in front, and text that is too
// long is replaced by zeros altogether, not cut. So "FFF" becomes "00" with two digits but "0FFF"
// with four.
TEST(Hexconverter, FormattersLookOnlyAtLength) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // text, hexformatter2d, hexformatter4d
      {"", "00", "0000"},      {"7", "07", "0007"},    {"3E", "3E", "003E"},
      {"FFF", "00", "0FFF"},   {"2000", "00", "2000"}, {"10000", "00", "0000"},
      {"--", "--", "00--"},
  };
  for (const auto& [text, two, four] : cases) {
    EXPECT_EQ(Hexconverter::hexformatter2d(text), two) << text;
    EXPECT_EQ(Hexconverter::hexformatter4d(text), four) << text;
  }
  // Tohexadecimal4D pads the finished text, sign included: -1 is first "-1", then "00-1". 65536 is
  // "10000", five characters, and so becomes "0000".
  const std::pair<int32_t, const char*> wide[] = {{0, "0000"}, {10, "000A"}, {65535, "FFFF"}, {65536, "0000"}, {-1, "00-1"}};
  for (const auto& [v, want] : wide) EXPECT_EQ(Hexconverter::Tohexadecimal4D(v), want) << v;
}

TEST(Hexconverter, HexformatterShowsError04ForLongText) {
  RecordingErrors errors;
  EXPECT_EQ(Hexconverter::hexformatter("5", errors), "05");
  EXPECT_EQ(Hexconverter::hexformatter("3E", errors), "3E");
  EXPECT_EQ(Hexconverter::hexformatter("", errors), "00");
  // Must stand before the "100" call, because the recorder keeps its codes from one call to the
  // next.
  EXPECT_TRUE(errors.codes.empty());
  EXPECT_EQ(Hexconverter::hexformatter("100", errors), "00");
  EXPECT_EQ(errors.codes, std::vector<std::string>{"04"});
}

TEST(BinConvert, BitTexts) {
  EXPECT_EQ(BinConvert::convToBin(0), "0");
  EXPECT_EQ(BinConvert::convToBin(5), "101");
  EXPECT_EQ(BinConvert::convToBin(256), "100000000");
  EXPECT_EQ(BinConvert::convToBin(-1), "-1");
  EXPECT_EQ(BinConvert::convToBin(-26), "-11010");

  // With the cut flag only the low eight bits remain: 300 - 256 = 44, written "00101100". Without
  // it the text grows past eight digits, as 256 shows; shorter values are padded to eight either
  // way.
  const std::tuple<int32_t, bool, const char*> tobin[] = {
      {0, false, "00000000"},   {5, false, "00000101"},  {255, false, "11111111"},
      {256, true, "00000000"},  {300, true, "00101100"}, {511, true, "11111111"},
      {256, false, "100000000"},
  };
  for (const auto& [v, cut, want] : tobin) EXPECT_EQ(BinConvert::ToBin(v, cut, false), want) << v;

  // Works like the hex reader: "1x1" is 4 + 0 + 1 = 5, the 25-digit text is 2^24 + 1 exactly, and
  // 32 ones stop at 2^31 - 1.
  const std::pair<const char*, int32_t> toint[] = {
      {"00000101", 5}, {"11111111", 255}, {"", 0}, {"1x1", 5}, {"2", 0},
      {"1000000000000000000000001", 16777217},
      {"11111111111111111111111111111111", 2147483647},
  };
  for (const auto& [text, want] : toint) EXPECT_EQ(BinConvert::Tointeger(text), want) << text;
  EXPECT_EQ(BinConvert::complement("00000101"), "11111010");
  // Any character other than '1' turns into '1', so the 'x' does as well.
  EXPECT_EQ(BinConvert::complement("1x"), "01");
}

TEST(BinConvert, ToBinReportsOverlongOnlyWhenAskedAndNotCut) {
  RecordingErrors errors;
  EXPECT_EQ(BinConvert::ToBin(256, false, true, &errors), "100000000");
  EXPECT_EQ(errors.codes, std::vector<std::string>{"05"});
  // Emptied so that the last check sees only the two calls below: one cuts the ninth digit off,
  // the other fits in eight.
  errors.codes.clear();
  BinConvert::ToBin(256, true, true, &errors);
  BinConvert::ToBin(255, false, true, &errors);
  EXPECT_TRUE(errors.codes.empty());
}

// The result is 1 for an even number of set bits, 0 included. 256 has its single bit above the low
// byte and still gives 0, so counting only eight bits would fail here.
TEST(BinConvert, ParityCountsEveryBit) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 0}, {3, 1}, {7, 0}, {255, 1}, {256, 0}, {257, 1}};
  for (const auto& [v, want] : cases) EXPECT_EQ(BinConvert::findparity(v), want) << v;
}

TEST(BinConvert, LogicalOperationsSetTheKitsFlags) {
  struct Case {
    const char* op;
    const char* s1;
    const char* s2;
    const char* result;
    int sign, zero, axcy, par, car;
  };
  // AND answers in eight binary digits, OR and XOR in unpadded hex: 3C AND 0F is "00001100", while
  // 3C OR 0F is "3F". AxCy is 1 after AND and 0 after the other two.
  const Case cases[] = {
      {"AND", "3C", "0F", "00001100", 0, 0, 1, 1, 0},
      {"AND", "F0", "0F", "00000000", 0, 1, 1, 1, 0},
      {"OR", "3C", "0F", "3F", 0, 0, 0, 1, 0},
      {"XOR", "FF", "FF", "0", 0, 1, 0, 1, 0},
      // Bit 7 set and still no Sign: the kit clears it after every logic op.
      {"XOR", "80", "00", "80", 0, 0, 0, 0, 0},
      {"XOR", "5", "A", "F", 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    FlagBits f;
    // Preset to 1 so that the zeros expected in the table prove the operation cleared them.
    f.Sign = f.Car = 1;
    const std::string op = c.op;
    const std::string got = op == "AND" ? BinConvert::AND(c.s1, c.s2, f)
                            : op == "OR" ? BinConvert::OR(c.s1, c.s2, f)
                                         : BinConvert::XOR(c.s1, c.s2, f);
    EXPECT_EQ(got, c.result) << c.op << ' ' << c.s1 << ' ' << c.s2;
    EXPECT_EQ((std::vector<int>{f.Sign, f.Zero, f.AxCy, f.Par, f.Car}),
              (std::vector<int>{c.sign, c.zero, c.axcy, c.par, c.car}))
        << c.op << ' ' << c.s1 << ' ' << c.s2;
  }
}

// A register's text in place: every length up to seven, as written; one
// word says the whole text, so texts that differ only past the shorter one's
// end ("5" and "50", "" and "0") differ.
TEST(ShortText, HoldsEachLengthAndComparesAsOneWord) {
  // One text for each length from 0 to 7; the inner loop compares every pair, each text with
  // itself included.
  const char* const texts[] = {"", "5", "3E", "100", "ABCD", "1F2E3", "000000", "FFFFFFF"};
  for (const char* a : texts) {
    const ShortText t(a);
    EXPECT_EQ(t.size(), std::string_view(a).size()) << a;
    EXPECT_EQ(t.view(), a);
    EXPECT_EQ(t.str(), a);
    for (const char* b : texts) EXPECT_EQ(t == ShortText(b), std::string_view(a) == b) << a << " / " << b;
  }
  EXPECT_NE(ShortText("5"), ShortText("50"));
  EXPECT_NE(ShortText(""), ShortText("0"));
  ShortText x("1"), y("AB");
  x.swap(y);
  EXPECT_EQ(x, "AB");
  EXPECT_EQ(y, "1");
  // The word carries the length along with the characters: y held one character and now reads
  // "AB".
  y.set_word(x.word());
  EXPECT_EQ(y, "AB");
  EXPECT_EQ("\n" + x + "|" + y, "\nAB|AB");
}

// The C library's printf is the reference: every value below, in every
// form the kit writes, must come out the same, ties and carries included.
TEST(NumberText, FixedAndGeneralAreWhatPrintfWrites) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.0625, 0.1875, 0.0005, 0.00049999999999999,
                                9.9995, 9.9994999, 999999.5, 0.1, 1e-5, 1.25e-5, 123456789012.0, 1e21, 1e100,
                                -1e-300, 5e-324, std::numeric_limits<double>::max(), 1.0 / 3, 2.0 / 3, 99999.95,
                                9999999999.5, 0.00001, 0.0001, 0.001, 123.456, 1e15, 1e16, 1e17,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Whole dyadic fractions (the exact ties) and random doubles of every size.
  for (int i = 0; i < 4096; ++i) values.push_back(i / 4096.0 * 37);
  // The fixed seed makes the same values come up on every run, so a failure can be repeated.
  std::mt19937_64 rng(8085);
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = rng();
    double v;
    // Copying the bits gives doubles of any exponent; patterns that are NaN are skipped, as the
    // list above already holds one.
    std::memcpy(&v, &bits, 8);
    if (std::isnan(v)) continue;
    values.push_back(v);
    // A whole number below 100000 divided by a power of two up to 2^39, so its decimal expansion
    // ends and exact ties can occur.
    values.push_back(std::ldexp(static_cast<double>(rng() % 100000), -static_cast<int>(rng() % 40)));
  }
  // Precision 0 shows the ties: 2.5 is halfway between 2 and 3. Precision 6 shows a carry in the
  // general form, where 999999.5 rounds up to a seventh digit and becomes "1e+06".
  const int precisions[] = {0, 1, 3, 6, 10, 17};
  for (double v : values) {
    for (int p : precisions) {
      // The longest text is the largest double with 17 decimals, 309 digits before the point, so
      // it fits easily.
      char want[1200];
      std::snprintf(want, sizeof want, "%.*f", p, v);
      ASSERT_EQ(numtext::FixedText(v, p), want) << "%." << p << "f of " << v;
      std::snprintf(want, sizeof want, "%.*g", p, v);
      ASSERT_EQ(numtext::GeneralText(v, p), want) << "%." << p << "g of " << v;
    }
  }
}

TEST(NumberText, HexDigitsAndEscapes) {
  char want[16];
  for (uint32_t v : {0u, 9u, 0xAu, 0xFFu, 0x1234u, 0xFFFFu}) {
    std::snprintf(want, sizeof want, "%04X", v);
    EXPECT_EQ(numtext::HexText(v, 4), want);
    // The mask is needed because %02X sets only a minimum width: 0x1234 would print four digits,
    // 0x34 prints "34".
    std::snprintf(want, sizeof want, "%02X", v & 0xFF);
    EXPECT_EQ(numtext::HexText(v & 0xFF, 2), want);
  }
  // Starts non-empty to show that the escape is appended. Its digits are lowercase, unlike those
  // of HexText.
  std::string out = "x";
  numtext::AppendUnicodeEscape(out, 0x1F);
  EXPECT_EQ(out, "x\\u001f");
}

}  // namespace


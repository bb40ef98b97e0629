// The assembler from tables of cases: every operand form and directive, the
// number forms and the expression operators with their precedence, and the
// error kinds with the line and column they are reported at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/limits.h"

namespace {

using asm85::Assemble;
using asm85::Assembly;

std::string Hex2(uint8_t b) {
  static const char* d = "0123456789ABCDEF";
  return std::string{d[b >> 4], d[b & 15]};
}

// "2000: 3E 05; 2010: 00": the segments as placed.
std::string Layout(const Assembly& a) {
  std::string out;
  for (const asm85::Segment& s : a.segments) {
    if (!out.empty()) out += "; ";
    char head[8];
    std::snprintf(head, sizeof head, "%04X:", s.address);
    out += head;
    for (uint8_t b : s.bytes) out += " " + Hex2(b);
  }
  return out;
}

std::string Errors(const Assembly& a) {
  std::string out;
  for (const auto& e : a.errors) out += std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + e.message + "\n";
  return out;
}

struct FormCase {
  const char* source;
  const char* layout;
  CpuModel model = CpuModel::kKit;
};

TEST(Assembler, OperandFormsAndDirectives) {
  const CpuModel k8085 = CpuModel::kIntel8085;
  const FormCase cases[] = {
      // none, register, two registers, register and byte
      {"\tNOP", "0000: 00"},
      {"\tRIM\n\tSIM\n\tHLT\n\tEI\n\tDI", "0000: 20 30 76 FB F3"},
      {"\tINR M\n\tDCR A\n\tADD B\n\tCMP M", "0000: 34 3D 80 BE"},
      {"\tMOV B,C\n\tmov a,m\n\tMOV M,A\n\tMov  E , H", "0000: 41 7E 77 5C"},
      {"\tMVI A,05H\n\tMVI M,-1\n\tMVI L,255", "0000: 3E 05 36 FF 2E FF"},
      // pairs, pair and 16 bits
      {"\tPUSH PSW\n\tPOP B\n\tINX SP\n\tDAD D\n\tLDAX D\n\tSTAX B\n\tDCX H", "0000: F5 C1 33 19 1A 02 2B"},
      {"\tLXI H,0FF00H\n\tLXI SP,1234H\n\tLXI B,-1", "0000: 21 00 FF 31 34 12 01 FF FF"},
      // byte, address, port, restart
      {"\tADI 10\n\tCPI 'A'\n\tSBI 0\n\tXRI 0FFH", "0000: C6 0A FE 41 DE 00 EE FF"},
      {"\tJMP 2000H\n\tCALL 1234H\n\tJNZ 0\n\tLDA 0FFFFH\n\tSHLD 3000H", "0000: C3 00 20 CD 34 12 C2 00 00 3A FF FF 22 00 30"},
      {"\tIN 18H\n\tOUT 19H", "0000: DB 18 D3 19"},
      {"\tRST 0\n\tRST 7\n\tRST 3+1", "0000: C7 FF E7"},
      // the kit's own three, the 8085's undocumented ten
      {"\tPORT 05H,0AAH\n\tPAUSE 3\n\tMARK", "0000: 08 05 AA ED 03 FD"},
      {"\tDSUB\n\tARHL\n\tRDEL\n\tLDHI 5\n\tLDSI 6\n\tRSTV\n\tSHLX\n\tJNK 2000H\n\tLHLX\n\tJK 1234H",
       "0000: 08 10 18 28 05 38 06 CB D9 DD 00 20 ED FD 34 12", k8085},
      {"\tMARK", "0000: FD"},
      // DB: numbers, strings, expressions, mixed; '' is a quote
      {"\tDB 1,2,3", "0000: 01 02 03"},
      {"\tDB 'AB',0,\"cd\"", "0000: 41 42 00 63 64"},
      {"\tDB 'It''s', ''''", "0000: 49 74 27 73 27"},
      {"\tDB 'A'+1, -2, 'a' - 'A'", "0000: 42 FE 20"},
      {"\tDB ';', 1 ; a comment after a quoted ;", "0000: 3B 01"},
      // DW low byte first; a string of two characters is its value
      {"\tDW 1234H,5", "0000: 34 12 05 00"},
      {"\tDW 'AB', 'C', -1", "0000: 42 41 43 00 FF FF"},
      // DS reserves without writing; ORG starts a new range
      {"\tDB 1\n\tDS 2\n\tDB 2", "0000: 01; 0003: 02"},
      {"\tORG 2000H\n\tNOP\n\tORG 2010H\n\tNOP", "2000: 00; 2010: 00"},
      {"\tORG 0FFFFH\n\tNOP", "FFFF: 00"},
      // labels with or without a colon, indented or not, any case
      {"start: nop\nSTART2 NOP\n\tJMP Start\n\tJMP start2", "0000: 00 00 C3 00 00 C3 01 00"},
      {"L1:\n\tJMP L1\n  L2: JMP L2\nL3:JMP L3", "0000: C3 00 00 C3 03 00 C3 06 00"},
      {"  K EQU 5\n\tMVI A,K", "0000: 3E 05"},
      {"X:\tEQU\t2\n\tDB X", "0000: 02"},
      {"NAME_1? EQU 1\n@AT.B EQU 2\n\tDB NAME_1?, @at.b", "0000: 01 02"},
      // forward references, EQU chains in any order, SET redefined
      {"\tORG 100H\n\tLXI H,X\nX EQU Y+1\nY EQU 5", "0100: 21 06 00"},
      {"\tJMP LATER\n\tDB LATER\nLATER: NOP", "0000: C3 04 00 04 00"},
      {"X SET 1\n\tDB X\nX SET X+1\n\tDB X", "0000: 01 02"},
      // $ is the address of the statement, for each of its items
      {"\tORG 10H\n\tJMP $\n\tDB $, $+1", "0010: C3 10 00 13 14"},
      {"HERE EQU $\n\tORG 20H\nTHERE EQU $\n\tDB HERE, THERE", "0020: 00 20"},
      // END ends the source
      {"\tNOP\n\tEND\n\tMVX junk", "0000: 00"},
      // tabs, spaces, CR LF line ends
      {"  MVI   A , 1 \r\n\tNOP\r\n", "0000: 3E 01 00"},
      {"\xEF\xBB\xBFSTART:\tJMP START", "0000: C3 00 00"},
  };
  for (const FormCase& c : cases) {
    const Assembly a = Assemble(c.source, c.model);
    EXPECT_TRUE(a.ok()) << c.source << "\n" << Errors(a);
    EXPECT_EQ(Layout(a), c.layout) << c.source;
  }
}

TEST(Assembler, EndNamesTheStartAddress) {
  EXPECT_EQ(Assemble("\tORG 2000H\nGO:\tHLT\n\tEND GO").start, std::optional<uint16_t>(0x2000));
  EXPECT_EQ(Assemble("\tHLT\n\tEND").start, std::nullopt);
  EXPECT_EQ(Assemble("\tEND LATE\nLATE EQU 1234H").start, std::nullopt);  // nothing after END is read
}

struct ValueCase {
  const char* expr;
  int value;  // as DW stores it: 0 to FFFFh
};

TEST(Assembler, NumbersAndOperators) {
  const ValueCase cases[] = {
      // number forms
      {"10", 10}, {"10D", 10}, {"0FFH", 255}, {"0ffh", 255}, {"0x1F", 31}, {"0X1f", 31}, {"1010B", 10},
      {"17O", 15}, {"17Q", 15}, {"'A'", 65}, {"''''", 39}, {"'AB'", 0x4142}, {"0", 0}, {"65535", 0xFFFF},
      // each operator
      {"7+2", 9}, {"7-2", 5}, {"7*2", 14}, {"7/2", 3}, {"7 MOD 2", 1}, {"1 SHL 4", 16}, {"100H SHR 4", 16},
      {"0F0H AND 3CH", 0x30}, {"0F0H OR 0FH", 0xFF}, {"0FFH XOR 0FH", 0xF0}, {"NOT 0", 0xFFFF},
      {"HIGH 1234H", 0x12}, {"LOW 1234H", 0x34}, {"-1", 0xFFFF}, {"+5", 5}, {"-(2+3)", 0xFFFB},
      {"5 EQ 5", 0xFFFF}, {"5 NE 5", 0}, {"3 LT 5", 0xFFFF}, {"5 LE 5", 0xFFFF}, {"5 GT 3", 0xFFFF},
      {"3 GE 5", 0},
      // precedence and associativity
      {"1+2*3", 7}, {"(1+2)*3", 9}, {"10-2-3", 5}, {"100/10/5", 2}, {"2+3 SHL 1", 8}, {"7 - -2", 9},
      {"HIGH 1234H + 1", 0x13}, {"LOW (1234H + 1)", 0x35}, {"NOT 1 AND 3", 2}, {"1 OR 2 AND 3", 3},
      {"1 XOR 3 AND 1", 0}, {"NOT 2 EQ 2", 0}, {"1 + 2 EQ 3", 0xFFFF}, {"((((1))))", 1},
      // SHR of a negative value shifts its 16-bit form
      {"-1 SHR 8", 0xFF}, {"LOW -1", 0xFF}, {"HIGH -1", 0xFF}, {"-1 AND 0FFH", 0xFF},
      {"mod_ EQ 0", 0xFFFF},
  };
  for (const ValueCase& c : cases) {
    const std::string source = std::string("mod_ EQU 0\n\tDW ") + c.expr;
    const Assembly a = Assemble(source);
    ASSERT_TRUE(a.ok()) << c.expr << "\n" << Errors(a);
    ASSERT_EQ(a.segments.size(), 1u);
    const int v = a.segments[0].bytes[0] | a.segments[0].bytes[1] << 8;
    EXPECT_EQ(v, c.value) << c.expr;
  }
  EXPECT_EQ(Layout(Assemble("\tORG 100H\n\tDW $+2, $")), "0100: 02 01 00 01");
}

struct ErrorCase {
  const char* source;
  int line, col;
  const char* message;  // a part of the message
  CpuModel model = CpuModel::kKit;
};

TEST(Assembler, ErrorsNameWhatWasWrongWithLineAndColumn) {
  const ErrorCase cases[] = {
      // unknown mnemonic
      {"\tMVX A,1", 1, 2, "unknown mnemonic MVX: expected an instruction or a directive"},
      {"MVX A,1", 1, 1, "unknown mnemonic MVX"},
      {"MOVE 5", 1, 1, "unknown mnemonic MOVE"},
      {"LOOP DCX2 B", 1, 6, "unknown mnemonic DCX2"},
      {"  LOOP DCX2 B", 1, 3, "unknown mnemonic LOOP"},
      {"\tDSUB", 1, 2, "DSUB is an instruction of the Intel 8085 model, not of the kit's"},
      {"\tMARK", 1, 2, "MARK is an instruction of the kit's own model", CpuModel::kIntel8085},
      // wrong operand count or kind
      {"\tMVI A", 1, 2, "MVI takes two operands: a register (B, C, D, E, H, L, M or A) and a byte, found 1"},
      {"\tNOP 1", 1, 6, "NOP takes no operand, found 1"},
      {"\tMOV A,B,C", 1, 10, "MOV takes two operands: two registers"},
      {"\tMOV A,5", 1, 8, "this operand is not a register"},
      {"\tMVI A,B", 1, 8, "B is a register, not a value"},
      {"\tMVI 5,A", 1, 6, "this operand is not a register"},
      // hints at the instruction meant
      {"\tMOV A,05H", 1, 8, "this operand is not a register; to load a value, write MVI A,05H"},
      {"\tMVI A,B", 1, 8, "B is a register, not a value; to copy a register, write MOV A,B"},
      {"\tMVI A 05H", 1, 8, "a comma is missing after A: write MVI A,05H"},
      {"\tLXI H 2050H+1", 1, 8, "a comma is missing after H: write LXI H,2050H+1"},
      {"\tMOV A B", 1, 8, "a comma is missing after A: write MOV A,B"},
      {"LOOP:\tDCR B\n\tJNZ LOPP", 2, 6, "undefined symbol LOPP: did you mean LOOP?"},
      {"DELAY:\tRET\n\tCALL DEALY", 2, 7, "undefined symbol DEALY: did you mean DELAY?"},
      {"COUNTER EQU 5\n\tMVI A,CUONTRE", 2, 8, "did you mean COUNTER?"},
      {"\tPUSH SP", 1, 7, "PUSH takes the register pair B, D, H or PSW, not SP"},
      {"\tLDAX H", 1, 7, "LDAX takes the register pair B or D, not H"},
      {"\tLXI PSW,0", 1, 6, "LXI takes the register pair B, D, H or SP, not PSW"},
      {"\tMOV M,M", 1, 6, "MOV M,M is no instruction"},
      {"\tINR SP", 1, 6, "INR takes one operand: a register (B, C, D, E, H, L, M or A), not SP"},
      {"\tDB 1,,2", 1, 7, "missing operand before this comma"},
      {"\tDB 1,", 1, 6, "missing operand after this comma"},
      {"\tDB", 1, 2, "DB takes one or more bytes or strings, found none"},
      {"\tDB ''", 1, 5, "empty string"},
      {"\tMVI A,'ABC'", 1, 8, "a string in an expression holds one or two characters, found 3"},
      {"\tEQU 5", 1, 2, "EQU needs a name in the label field"},
      // undefined and duplicate symbols
      {"\tJMP LATER", 1, 6, "undefined symbol LATER"},
      {"\tDB FFH", 1, 5, "undefined symbol FFH (a hexadecimal number starts with a digit: 0FFH)"},
      {"LP: NOP\nLP: NOP", 2, 1, "duplicate symbol LP: already defined at line 1"},
      {"X EQU 1\n X EQU 2", 2, 2, "duplicate symbol X: already defined at line 1"},
      {"X EQU 1\nX SET 2", 2, 1, "only a symbol defined by SET can be SET again"},
      {"MOV: NOP", 1, 1, "MOV is a reserved word"},
      {"B EQU 1", 1, 1, "B is a reserved word"},
      {"\tDB X\nX SET 1", 1, 5, "X is used before its first SET"},
      {"\tORG LATER\nLATER: NOP", 1, 6, "undefined symbol LATER (ORG needs a value known at this line)"},
      {"\tDS N\nN EQU 2", 1, 5, "DS needs a value known at this line"},
      {"A1 EQU B1\nB1 EQU A1", 1, 8, "B1 has no value: its EQU at line 2 cannot be evaluated"},
      // values out of range, with the value shown
      {"\tMVI A,300", 1, 8, "value 300 (12CH) does not fit in a byte: expected -128 to 255"},
      {"\tMVI A,-129", 1, 8, "value -129 does not fit in a byte"},
      {"\tDB 256", 1, 5, "value 256 (100H) does not fit in a byte"},
      {"\tLXI H,70000", 1, 8, "value 70000 (11170H) does not fit in 16 bits: expected -32768 to 65535"},
      {"\tDW 10000H", 1, 5, "value 65536 (10000H) does not fit in 16 bits"},
      {"\tJMP -1", 1, 6, "address -1 is outside 0000h to FFFFh"},
      {"\tOUT 256", 1, 6, "value 256 (100H) does not fit a port number: expected 0 to 255"},
      {"\tRST 8", 1, 6, "value 8 (08H) does not fit RST: expected 0 to 7"},
      {"\tORG 10000H", 1, 6, "ORG address 65536 (10000H) is outside 0000h to FFFFh"},
      {"\tDW 1/0", 1, 6, "division by zero"},
      {"\tDW 1 MOD 0", 1, 7, "MOD by zero"},
      {"\tDW 1 SHL -1", 1, 7, "shift count -1 is negative"},
      {"\tDW 65535*65535*65535*65535*65535", 1, 0, "value too large"},
      // addresses past FFFFh, overlapping ranges
      {"\tORG 0FFFFH\n\tDB 1,2", 2, 2, "address past FFFFh: 2 bytes from FFFFh would run to 10000H"},
      {"\tORG 0FFFEH\n\tDS 3", 2, 2, "address past FFFFh: DS 3 from FFFEh runs to 10000H"},
      {"\tORG 2000H\n\tDB 1,2,3\n\tORG 2001H\n\tDB 4", 4, 2,
       "bytes at 2001h-2001h overlap the bytes of line 2 at 2000h-2002h"},
      // malformed text
      {"\tDB 12G", 1, 5, "12G is not a number: 'G' is no decimal digit"},
      {"\tDB 19B", 1, 5, "19B is not a number: '9' is no binary digit"},
      {"\tDB 0AH2", 1, 5, "'A' is no decimal digit"},
      {"\tDB 'abc", 1, 5, "string without its closing '"},
      {"\tDB (1+2", 1, 9, "expected ) to close the ( at column 5"},
      {"\tDB 1+", 1, 7, "expected a value here"},
      {"\tDB 1 2", 1, 7, "unexpected 2 after the expression"},
      {"\tJMP *", 1, 6, "the current address is written $"},
      {"\tMVI A,$FF", 1, 8, "write a hexadecimal number as 0FFH or 0xFF"},
      {"\tDB 1 # 2", 1, 7, "unexpected '#'"},
      {"\tDB \x01", 1, 5, "unexpected character 01H"},
      {"123 NOP", 1, 1, "a line starts with a label, a mnemonic or a ; comment"},
      {"LP: , NOP", 1, 5, "expected a mnemonic or a directive"},
      {"\tDB AND", 1, 5, "operator AND needs a value before it"},
      {"\tDB NOP", 1, 5, "NOP is a mnemonic or directive, not a value"},
      // columns count characters, not bytes
      {"; \xC3\xA9t\xC3\xA9\nL\xC3\xA9: NOP", 2, 2, "unexpected character 0C3H"},
  };
  for (const ErrorCase& c : cases) {
    const Assembly a = Assemble(c.source, c.model);
    ASSERT_FALSE(a.ok()) << c.source;
    EXPECT_TRUE(a.segments.empty()) << c.source;
    const asm85::Diagnostic& e = a.errors.front();
    EXPECT_EQ(e.line, c.line) << c.source << "\n" << Errors(a);
    if (c.col) {
      EXPECT_EQ(e.col, c.col) << c.source << "\n" << Errors(a);
    }
    EXPECT_NE(e.message.find(c.message), std::string::npos) << c.source << "\n" << Errors(a);
  }
}

// The listed address of a source line; -1 for a line without one.
int AddressOfLine(const Assembly& a, int line) {
  for (const asm85::ListedLine& l : a.lines) {
    if (l.line == line) return l.address ? *l.address : -1;
  }
  return -1;
}

TEST(Assembler, ReportsEveryErrorAndWritesNothing) {
  const Assembly a = Assemble(
      "\tORG 2000H\n"
      "\tMVI A,1\n"
      "\tMVX A\n"
      "\tJMP NOWHERE\n"
      "\tMVI A,300\n"
      "LP:\tNOP\n"
      "LP:\tNOP\n"
      "\tEND NOWHERE\n");
  EXPECT_EQ(Errors(a),
            "3:2: unknown mnemonic MVX: expected an instruction or a directive (ORG, EQU, SET, DB, DW, DS, END)\n"
            "4:6: undefined symbol NOWHERE\n"
            "5:8: value 300 (12CH) does not fit in a byte: expected -128 to 255\n"
            "7:1: duplicate symbol LP: already defined at line 6\n"
            "8:6: undefined symbol NOWHERE\n");
  EXPECT_TRUE(a.segments.empty());
  EXPECT_FALSE(a.start);
  EXPECT_EQ(a.ByteCount(), 0u);
  // A faulty instruction keeps its length, so the addresses after it stay
  // right (an unknown mnemonic has none): LP is 2007h.
  EXPECT_EQ(AddressOfLine(a, 6), 0x2007);
}

// A line with a fault in its text still defines its label and keeps its
// length: the only error is the fault itself.
TEST(Assembler, AFaultyLineKeepsItsLabel) {
  const Assembly a = Assemble("\tJMP LOOP\nLOOP:\tMVI A,12G\nNEXT:\tJMP LOOP\n");
  EXPECT_EQ(Errors(a), "2:13: 12G is not a number: 'G' is no decimal digit\n");
  EXPECT_EQ(AddressOfLine(a, 3), 5);
}

TEST(Assembler, ListingKeyingListAndBinary) {
  const Assembly a = Assemble(
      "COUNT\tEQU\t5\n"
      "\tORG\t2000H\n"
      "START:\tMVI\tA,COUNT\t; load\n"
      "\tDB\t1,2,3,4,5,6\n"
      "\n"
      "\tORG\t2010H\n"
      "\tHLT\n"
      "\tEND\tSTART\n");
  ASSERT_TRUE(a.ok()) << Errors(a);
  EXPECT_EQ(asm85::ListingText(a),
            "ADDR  BYTES         LINE  SOURCE\n"
            "0005  =                1  COUNT   EQU     5\n"
            "2000                   2          ORG     2000H\n"
            "2000  3E 05            3  START:  MVI     A,COUNT ; load\n"
            "2002  01 02 03 04      4          DB      1,2,3,4,5,6\n"
            "2006  05 06\n"
            "                       5\n"
            "2010                   6          ORG     2010H\n"
            "2010  76               7          HLT\n"
            "2011                   8          END     START\n");
  EXPECT_EQ(asm85::KeyingList(a),
            "2000 3E\n2001 05\n2002 01\n2003 02\n2004 03\n2005 04\n2006 05\n2007 06\n2010 76\n");
  uint16_t origin = 0;
  const std::vector<uint8_t> image = asm85::BinaryImage(a, &origin);
  EXPECT_EQ(origin, 0x2000);
  ASSERT_EQ(image.size(), 0x11u);
  EXPECT_EQ(image[0], 0x3E);
  EXPECT_EQ(image[8], 0x00);  // the gap
  EXPECT_EQ(image[0x10], 0x76);
  EXPECT_EQ(a.start, std::optional<uint16_t>(0x2000));
}

// The listing shows every line, those that hold no statement too (a
// comment, a blank line, the lines after END), though the assembly keeps
// only its statements.
TEST(Assembler, TheListingShowsLinesWithoutStatements) {
  const Assembly a = Assemble("; heading\r\n\tORG 2000H\r\n\r\n\tNOP\t; one\r\n\tEND\r\nnot read\r\n");
  ASSERT_TRUE(a.ok()) << Errors(a);
  EXPECT_EQ(asm85::ListingText(a),
            "ADDR  BYTES         LINE  SOURCE\n"
            "                       1  ; heading\n"
            "2000                   2          ORG 2000H\n"
            "                       3\n"
            "2000  00               4          NOP     ; one\n"
            "2001                   5          END\n"
            "                       6  not read\n");
}

// Bounded work: a source past the cap is refused whole; the error list
// keeps the first kMaxErrors in line order, whichever pass found them, and
// counts the rest.
TEST(Assembler, BoundedSourceAndErrorList) {
  const Assembly huge = Assemble(std::string(asm85::kMaxSourceBytes + 1, '\n'));
  ASSERT_EQ(huge.errors.size(), 1u);
  EXPECT_EQ(huge.errors[0].message, "the source is 8388609 bytes, more than the 8 MiB that an assembly takes");
  EXPECT_TRUE(Assemble(std::string(asm85::kMaxSourceBytes, '\n')).ok());

  // Pass-1 faults (an unknown mnemonic) and pass-2 faults (an undefined
  // symbol) on alternate lines.
  std::string source;
  for (int i = 0; i < 1000; ++i) source += i % 2 ? "\tJMP NOWHERE\n" : "\tMVX A\n";
  const Assembly a = Assemble(source);
  ASSERT_EQ(a.errors.size(), asm85::kMaxErrors);
  EXPECT_EQ(a.moreErrors, 1000 - asm85::kMaxErrors);
  for (std::size_t i = 0; i < a.errors.size(); ++i) {
    EXPECT_EQ(a.errors[i].line, static_cast<int>(i + 1));
    EXPECT_NE(a.errors[i].message.find(i % 2 ? "undefined symbol NOWHERE" : "unknown mnemonic MVX"), std::string::npos);
  }
  // Below the cap, nothing is counted as more.
  EXPECT_EQ(Assemble("\tMVX A\n\tJMP NOWHERE\n").moreErrors, 0u);
}

// Where a run starts: END's address, else a label START, else the first
// byte placed (a source with its vectors first starts at a vector).
TEST(Assembler, RunStartsAtEndThenStartThenTheFirstByte) {
  using asm85::StartFrom;
  struct Case {
    const char* source;
    StartFrom from;
    uint16_t address;
  };
  const Case cases[] = {
      {"\tORG 0024H\n\tJMP 2000H\n\tORG 2000H\nMAIN:\tHLT\n", StartFrom::kFirstByte, 0x0024},
      {"\tORG 0024H\n\tJMP 2000H\n\tORG 2000H\nSTART:\tHLT\n", StartFrom::kStartLabel, 0x2000},
      {"\tORG 0024H\n\tJMP 2000H\n\tORG 2000H\nstart\tHLT\n", StartFrom::kStartLabel, 0x2000},
      {"\tORG 0024H\n\tHLT\n\tORG 2000H\nMAIN:\tHLT\nSTART:\tNOP\n\tEND MAIN\n", StartFrom::kEnd, 0x2000},
      {"START\tEQU 3000H\n\tORG 2000H\n\tHLT\n", StartFrom::kFirstByte, 0x2000},  // a value, not a place
      {"\tORG 2000H\nX\tEQU 5\n", StartFrom::kNone, 0},
  };
  for (const Case& c : cases) {
    const Assembly a = Assemble(c.source);
    ASSERT_TRUE(a.ok()) << c.source << a.errors.front().message;
    const asm85::RunStartAt at = asm85::RunStart(a);
    EXPECT_EQ(at.from, c.from) << c.source;
    EXPECT_EQ(at.address, c.address) << c.source;
  }
}

// Names far from every defined one get no guess.
TEST(Assembler, AnUndefinedSymbolFarFromAnyGetsNoGuess) {
  for (const char* source : {"LOOP:\tNOP\n\tJMP XYZ\n", "A1:\tNOP\n\tJMP B2\n", "\tJMP L\nLP:\tNOP\n"}) {
    const Assembly a = Assemble(source);
    ASSERT_FALSE(a.ok()) << source;
    EXPECT_EQ(a.errors.front().message.find("did you mean"), std::string::npos) << source << a.errors.front().message;
  }
}

// An address written as a plain decimal number of four digits or more is
// taken as written, with a warning that names the address it is and the
// hexadecimal form meant; the bytes are there all the same.
TEST(Assembler, DecimalLookingAddressesAssembleWithAWarning) {
  struct Case {
    const char* source;
    int line, col;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"\tLDA 2050\n", 1, 6, "2050 is decimal, the address 0802h; a hexadecimal address ends in H: 2050H"},
      {"\tJMP 8192\n", 1, 6, "8192 is decimal, the address 2000h"},
      {"\tORG 2000\n\tHLT\n", 1, 6, "2000 is decimal, the address 07D0h; a hexadecimal address ends in H: 2000H"},
      {"\tLXI H,2050\n", 1, 8, "2050 is decimal, the address 0802h"},
      {"\tORG 2000H\n\tLDA 2050H\n", 0, 0, nullptr},
      {"\tLDA 205\n", 0, 0, nullptr},       // three digits: a byte's worth, left alone
      {"\tLDA 2050D\n", 0, 0, nullptr},     // said to be decimal
      {"\tLDA 2000+50\n", 0, 0, nullptr},   // an expression
      {"\tMVI A,1234 AND 0FFH\n", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    const Assembly a = Assemble(c.source);
    ASSERT_TRUE(a.ok()) << c.source << Errors(a);
    EXPECT_FALSE(a.segments.empty()) << c.source;
    if (!c.warning) {
      EXPECT_TRUE(a.warnings.empty()) << c.source << a.warnings.front().message;
      continue;
    }
    ASSERT_EQ(a.warnings.size(), 1u) << c.source;
    EXPECT_EQ(a.warnings[0].line, c.line) << c.source;
    EXPECT_EQ(a.warnings[0].col, c.col) << c.source;
    EXPECT_NE(a.warnings[0].message.find(c.warning), std::string::npos) << c.source << "\n" << a.warnings[0].message;
  }
  const Assembly lda = Assemble("\tLDA 2050\n");
  EXPECT_EQ(Layout(lda), "0000: 3A 02 08");
}

}  // namespace

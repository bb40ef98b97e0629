// The assembler: Intel 8080/8085 assembly as lab manuals and CP/M-era
// sources write it, for the kit's model or the Intel 8085's.
//
//   asm85::Assembly a = asm85::Assemble(source, CpuModel::kKit);
//   if (!a.ok()) for (const auto& e : a.errors) ... e.line, e.col, e.message
//   for (const asm85::ByteAt& b : asm85::BytesOf(a.segments)) ... b.address, b.value
//
// Syntax, one statement a line:
//   [label[:]] [mnemonic or directive [operands]] [; comment]
// Labels, mnemonics, registers and symbols are case-insensitive. Directives:
// ORG, EQU, SET, DB, DW, DS, END [start]. Numbers: 10, 0FFH, 0xFF, 1010B,
// 17O, 17Q, 'A' (and '''' for the quote itself); $ is the address of the
// statement. Expressions: + - * / MOD SHL SHR AND OR XOR NOT HIGH LOW, unary
// minus and parentheses, forward references allowed. The instruction set is
// the model's own (opcodes.h): in the kit's model PORT p8,d8, PAUSE d8 and
// MARK, in the 8085's the undocumented DSUB ... JK.
//
// An assembly reports every error it finds, up to kMaxErrors of them in line
// order and the count of the rest, and an assembly with any error has no
// bytes: all or nothing. The assembler never writes memory itself. A source
// longer than kMaxSourceBytes (asm/limits.h) is refused whole; the memory
// an assembly takes follows the statements that place bytes or define
// values, not the number of lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/image.h"
#include "asm/limits.h"
#include "isa/opcodes.h"

namespace asm85 {

// An error at a line (from 1) and a column (from 1, counting characters of
// the line, a tab as one).
struct Diagnostic {
  int line = 0;
  int col = 0;
  std::string message;
};

// A source line of a statement in the listing: the address of its first
// byte (or the value an EQU or SET gave), its bytes, the line as written.
// Lines that hold no statement (blank lines, comments, lines after END)
// have none; the listing takes their text from the source.
struct ListedLine {
  int line = 0;
  std::optional<uint16_t> address;  // none for a line without a location or value
  bool value = false;               // address holds an EQU or SET value, not a location
  std::vector<uint8_t> bytes;       // empty for a line with an error
  std::string source;
};

struct Assembly {
  // The errors in line order, at most kMaxErrors. Empty when the assembly
  // succeeded.
  std::vector<Diagnostic> errors;
  // How many more errors there were past those listed.
  std::size_t moreErrors = 0;
  // What the assembly took as written though it is likely a slip (an
  // address written in decimal, 2050 for 0802h), in line order, at most
  // kMaxErrors of them. Warnings never stop an assembly.
  std::vector<Diagnostic> warnings;
  // The bytes, in the order the source places them; empty on any error.
  std::vector<Segment> segments;
  // The address that END names, if it names one.
  std::optional<uint16_t> start;
  // The address of a label START, if the source has one: where a run
  // starts when END names no address (RunStart).
  std::optional<uint16_t> startLabel;
  // The statements' lines in source order, for the listing and for a view
  // that maps addresses to lines.
  std::vector<ListedLine> lines;
  // The source as assembled, for the listing; empty on any error.
  std::string source;

  bool ok() const { return errors.empty(); }
  // How many bytes the segments hold.
  std::size_t ByteCount() const;
};

Assembly Assemble(std::string_view source, CpuModel model = CpuModel::kKit);

// Where a run of an assembled program starts, and why: the address END
// names; else the label START; else the first byte the source places
// (which, for a source that puts its interrupt vectors first, is a
// vector: such a source names its start). None for a source of no bytes.
enum class StartFrom { kNone, kEnd, kStartLabel, kFirstByte };
struct RunStartAt {
  StartFrom from = StartFrom::kNone;
  uint16_t address = 0;
};
RunStartAt RunStart(const Assembly& assembly);

// Calls line(text) for each line of source as the assembler counts them: a
// byte-order mark first skipped, lines ended by LF, a CR before it dropped.
template <typename LineFn>
void ForEachLine(std::string_view source, LineFn line) {
  std::size_t pos = source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(pos, end - pos);
    pos = end + 1;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line(text);
  }
}

// The listing as a lab record writes it, one line each, a heading first:
//   ADDR  BYTES         LINE  SOURCE
//   0005  =               1  COUNT   EQU     5
//   2000  3E 05           3  START:  MVI     A,COUNT
// More than four bytes of a line continue on lines of their own (address
// and bytes). Tabs of the source are expanded to stops of eight.
std::string ListingText(const Assembly& assembly);

// The keying list: "2000 3E", one byte a line, to type into a kit.
std::string KeyingList(const Assembly& assembly);

// The bytes as one block from the lowest to the highest address written,
// the gaps 00 (for --format bin); sets *origin to the lowest address.
std::vector<uint8_t> BinaryImage(const Assembly& assembly, uint16_t* origin);

}  // namespace asm85

// `kit85 asm FILE` turns 8085 assembly into Intel HEX, a listing, a keying
// list or a binary; `kit85 disasm FILE` turns Intel HEX or raw bytes back
// into instructions, or into source that `kit85 asm` assembles to the same
// bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/intel_hex.h"
#include "asm/limits.h"
#include "command_line.h"
#include "file_io.h"

namespace cli {
namespace {

// Reads FILE when it is a regular file of at most cap bytes; what names
// the kind of file in the message that refuses a larger one.
bool ReadInput(const std::string& path, std::size_t cap, const char* what, std::string& out) {
  const auto problem = ReadWholeFile(path, cap, what, out);
  if (!problem) return true;
  if (problem->kind == FileProblem::Kind::kSystem) {
    std::cerr << "kit85: cannot read " << Shown(path) << ": " << problem->text << '\n';
  } else {
    std::cerr << "kit85: " << Shown(path) << ": " << problem->text << '\n';
  }
  return false;
}

// Writes to OUT, or to standard output without one; OUT is replaced whole
// or not at all, and is never the input.
bool WriteOut(const std::string& path, const std::string& data, const std::string& input) {
  if (path.empty()) {
    std::cout << data << std::flush;
    return static_cast<bool>(std::cout);
  }
  const auto problem = WriteWholeFile(path, data, {input});
  if (!problem) return true;
  switch (problem->kind) {
    case FileProblem::Kind::kSystem:
      std::cerr << "kit85: cannot write " << Shown(path) << ": " << problem->text << '\n';
      break;
    case FileProblem::Kind::kWhat: std::cerr << "kit85: " << Shown(path) << ": " << problem->text << '\n'; break;
    case FileProblem::Kind::kProtected:
      std::cerr << "kit85: -o " << Shown(path) << " is the source file " << Shown(input)
                << "; the output goes to another file\n";
      break;
  }
  return false;
}

CpuModel ModelOf(const std::string& name) { return name == "8085" ? CpuModel::kIntel8085 : CpuModel::kKit; }

// "2000", "2000H", "0x2000": one to four hexadecimal digits.
std::optional<uint16_t> AddressOf(std::string text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text = text.substr(2);
  } else if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) {
    text.pop_back();
  }
  if (text.empty() || text.size() > 4) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<uint16_t>(v);
}

std::string CheckAddress(const std::string& text) {
  return AddressOf(text) ? std::string() : "expected a hexadecimal address 0000 to FFFF";
}

struct AsmOptions {
  std::string file, out, format = "hex", model = "kit";
};

int Asm(const AsmOptions& o) {
  std::string source;
  if (!ReadInput(o.file, asm85::kMaxSourceBytes, "a source", source)) return 1;
  const asm85::Assembly a = asm85::Assemble(source, ModelOf(o.model));
  // Warnings go first, whether or not the assembly succeeded; they never
  // change the exit status.
  for (const asm85::Diagnostic& w : a.warnings) {
    std::cerr << Shown(o.file) << ':' << w.line << ':' << w.col << ": warning: " << w.message << '\n';
  }
  if (!a.ok()) {
    const std::string file = Shown(o.file);
    for (const asm85::Diagnostic& e : a.errors) {
      std::cerr << file << ':' << e.line << ':' << e.col << ": error: " << Shown(e.message) << '\n';
    }
    if (a.moreErrors > 0) {
      std::cerr << file << ": " << a.moreErrors << " more error" << (a.moreErrors == 1 ? "" : "s") << " not shown\n";
    }
    return 1;
  }
  std::string data;
  if (o.format == "hex") {
    data = asm85::WriteIntelHex(a.segments, a.start);
  } else if (o.format == "list") {
    data = asm85::ListingText(a);
  } else if (o.format == "keys") {
    data = asm85::KeyingList(a);
  } else {
    uint16_t origin = 0;
    const std::vector<uint8_t> image = asm85::BinaryImage(a, &origin);
    data.assign(image.begin(), image.end());
  }
  return WriteOut(o.out, data, o.file) ? 0 : 1;
}

struct DisasmOptions {
  std::string file, org = "0000", from, to, model = "kit";
  bool source = false;
};

int Disasm(const DisasmOptions& o) {
  // Intel HEX when its first line is a record (':' and hexadecimal digits),
  // raw bytes otherwise: a binary may well start with 3Ah (LDA) too. The
  // kind sets the cap, so that an overlong file is refused unread.
  std::string text;
  bool hex = false;
  {
    FileProblem problem;
    const int fd = OpenRegularFile(o.file, problem);
    char first = 0;
    struct stat st {};
    if (fd >= 0) {
      ::fstat(fd, &st);
      char head[600];
      const ssize_t n = ::pread(fd, head, sizeof head, 0);
      ::close(fd);
      if (n > 0 && head[0] == ':') {
        ssize_t i = 1;
        while (i < n && std::isxdigit(static_cast<unsigned char>(head[i]))) ++i;
        hex = i > 1 && (i == n || head[i] == '\r' || head[i] == '\n');
      }
      first = hex ? ':' : 0;
    }
    const uint32_t org = *AddressOf(o.org);
    if (fd >= 0 && first != ':' && org + static_cast<uint64_t>(st.st_size) > 0x10000) {
      std::cerr << Shown(o.file) << ": error: " << st.st_size << " bytes from " << o.org << "h run past FFFFh\n";
      return 1;
    }
    if (!ReadInput(o.file, first == ':' ? asm85::kMaxHexBytes : asm85::kMaxBinaryBytes,
                   first == ':' ? "a HEX file" : "a binary", text)) {
      return 1;
    }
  }
  auto memory = std::make_unique<std::array<uint8_t, 0x10000>>();
  memory->fill(0);
  std::vector<bool> loaded(0x10000, false);
  if (hex) {
    const asm85::HexParse p = asm85::ParseIntelHex(text);
    if (!p.ok()) {
      std::cerr << Shown(o.file) << ':' << p.error.line << ": error: " << p.error.message << '\n';
      return 1;
    }
    if (!p.image->ended) {
      std::cerr << Shown(o.file) << ':' << p.image->lines
                << ": warning: no end-of-file record (:00000001FF): the file may be cut short\n";
    }
    for (const asm85::ByteAt& b : asm85::BytesOf(p.image->segments)) {
      (*memory)[b.address] = b.value;
      loaded[b.address] = true;
    }
  } else {
    const uint32_t org = *AddressOf(o.org);
    if (org + text.size() > 0x10000) {
      std::cerr << o.file << ": error: " << text.size() << " bytes from " << o.org
                << "h run past FFFFh\n";
      return 1;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      (*memory)[org + i] = static_cast<uint8_t>(text[i]);
      loaded[org + i] = true;
    }
  }
  const uint32_t from = o.from.empty() ? 0 : *AddressOf(o.from);
  const uint32_t to = o.to.empty() ? 0xFFFF : *AddressOf(o.to);
  if (from > to) {
    std::cerr << "kit85 disasm: --from " << o.from << " is past --to " << o.to << '\n';
    return 2;
  }
  const asm85::ByteReader read = [&memory](uint16_t a) { return (*memory)[a]; };
  std::string out;
  // Each run of loaded bytes on its own, so that the gaps stay gaps.
  for (uint32_t a = from; a <= to;) {
    if (!loaded[a]) {
      ++a;
      continue;
    }
    uint32_t end = a;
    while (end + 1 <= to && loaded[end + 1]) ++end;
    out += asm85::DisassembleRange(static_cast<uint16_t>(a), static_cast<uint16_t>(end), read, ModelOf(o.model),
                                   o.source);
    a = end + 1;
  }
  return WriteOut("", out, o.file) ? 0 : 1;
}

CLI::Option* ModelOption(CLI::App* cmd, std::string& model) {
  return cmd->add_option("--model", model, "The instruction set: the kit's own (default) or the Intel 8085's")
      ->type_name("MODEL")
      ->check(CLI::IsMember({"kit", "8085"}));
}

}  // namespace

void RegisterAsm(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<AsmOptions>();
  CLI::App* cmd = app.add_subcommand("asm", "Assemble 8085 source into Intel HEX, a listing, a keying list or bytes");
  cmd->add_option("FILE", o->file, "The source file")->required()->type_name("");
  cmd->add_option("-o", o->out, "Write to this file (none: standard output)")->type_name("OUT");
  cmd->add_option("--format", o->format, "hex (default), list, keys or bin")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"hex", "list", "keys", "bin"}));
  ModelOption(cmd, o->model);
  cmd->callback([o, &exitCode] { exitCode = Asm(*o); });
}

void RegisterDisasm(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<DisasmOptions>();
  CLI::App* cmd = app.add_subcommand("disasm", "Disassemble Intel HEX (a first line that is a record) or raw bytes");
  cmd->add_option("FILE", o->file, "Intel HEX or a raw binary")->required()->type_name("");
  cmd->add_option("--org", o->org, "Where raw bytes start (default 0000)")->type_name("ADDR")->check(CheckAddress);
  cmd->add_option("--from", o->from, "First address to show")->type_name("ADDR")->check(CheckAddress);
  cmd->add_option("--to", o->to, "Last address to show")->type_name("ADDR")->check(CheckAddress);
  cmd->add_flag("--source", o->source, "Print source that kit85 asm turns back into the same bytes");
  ModelOption(cmd, o->model);
  cmd->callback([o, &exitCode] { exitCode = Disasm(*o); });
}

}  // namespace cli

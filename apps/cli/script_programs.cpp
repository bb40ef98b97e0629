#include "script_programs.h"

#include "asm/assembler.h"
#include "asm/intel_hex.h"
#include "asm/kit_memory.h"
#include "asm/limits.h"
#include "file_io.h"

namespace cli {
namespace {

std::string ProblemLine(const std::string& path, const FileProblem& p, const char* doing, std::size_t storeFiles = 0) {
  switch (p.kind) {
    case FileProblem::Kind::kSystem: return "error: " + Shown(path) + ": cannot " + doing + ": " + p.text;
    case FileProblem::Kind::kWhat: return "error: " + Shown(path) + ": " + p.text;
    case FileProblem::Kind::kProtected: break;
  }
  if (p.which == storeFiles) return "error: " + Shown(path) + ": is the script being run; hexsave writes nothing over it";
  return "error: " + Shown(path) + ": is a file of the kit's store; hexsave writes nothing over it";
}

}  // namespace

std::string AsmIntoMemory(Dat& dat, const std::string& path, CpuModel model) {
  std::string source;
  if (const auto p = ReadWholeFile(path, asm85::kMaxSourceBytes, "a source", source)) return ProblemLine(path, *p, "read");
  const asm85::Assembly a = asm85::Assemble(source, model);
  if (!a.ok()) {
    const asm85::Diagnostic& e = a.errors.front();
    return "error: " + Shown(path) + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + Shown(e.message);
  }
  std::string reply = "ok " + std::to_string(asm85::StoreBytes(dat, a.segments));
  // One reply line: the first warning after the count, and how many more.
  if (!a.warnings.empty()) {
    const asm85::Diagnostic& w = a.warnings.front();
    reply += "; warning: " + Shown(path) + ":" + std::to_string(w.line) + ":" + std::to_string(w.col) + ": " + w.message;
    if (a.warnings.size() > 1) {
      reply += " (and " + std::to_string(a.warnings.size() - 1) + " more warning" + (a.warnings.size() > 2 ? "s" : "") + ")";
    }
  }
  return reply;
}

std::string HexLoadIntoMemory(Dat& dat, const std::string& path) {
  std::string text;
  if (const auto p = ReadWholeFile(path, asm85::kMaxHexBytes, "a HEX file", text)) return ProblemLine(path, *p, "read");
  const asm85::HexParse p = asm85::ParseIntelHex(text);
  if (!p.ok()) return "error: " + Shown(path) + ":" + std::to_string(p.error.line) + ": " + p.error.message;
  if (!p.image->ended) {
    return "error: " + Shown(path) + ":" + std::to_string(p.image->lines) +
           ": no end-of-file record (:00000001FF): the file may be cut short; nothing loaded";
  }
  return "ok " + std::to_string(asm85::StoreBytes(dat, p.image->segments));
}

std::string HexSaveFromMemory(Dat& dat, const std::string& path, uint16_t from, uint16_t to,
                              const std::vector<std::string>& storeFiles, const std::string& script) {
  const std::string hex = asm85::WriteIntelHex(from, to, asm85::CellReader(dat));
  std::vector<std::string> untouchable = storeFiles;
  if (!script.empty()) untouchable.push_back(script);
  if (const auto p = WriteWholeFile(path, hex, untouchable)) return ProblemLine(path, *p, "write", storeFiles.size());
  return "ok " + std::to_string(static_cast<uint32_t>(to) - from + 1);
}

}  // namespace cli

#include "script_programs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "asm/assembler.h"
#include "asm/intel_hex.h"
#include "asm/kit_memory.h"

namespace cli {
namespace {

bool ReadFile(const std::string& path, std::string& out, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "error: " + path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    problem = "error: " + path + ": cannot read";
    return false;
  }
  return true;
}

}  // namespace

std::string AsmIntoMemory(Dat& dat, const std::string& path, CpuModel model) {
  std::string source, problem;
  if (!ReadFile(path, source, problem)) return problem;
  const asm85::Assembly a = asm85::Assemble(source, model);
  if (!a.ok()) {
    const asm85::Diagnostic& e = a.errors.front();
    return "error: " + path + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": " + e.message;
  }
  return "ok " + std::to_string(asm85::StoreBytes(dat, a.segments));
}

std::string HexLoadIntoMemory(Dat& dat, const std::string& path) {
  std::string text, problem;
  if (!ReadFile(path, text, problem)) return problem;
  const asm85::HexParse p = asm85::ParseIntelHex(text);
  if (!p.ok()) return "error: " + path + ":" + std::to_string(p.error.line) + ": " + p.error.message;
  return "ok " + std::to_string(asm85::StoreBytes(dat, p.image->segments));
}

std::string HexSaveFromMemory(Dat& dat, const std::string& path, uint16_t from, uint16_t to) {
  const std::string hex = asm85::WriteIntelHex(from, to, asm85::CellReader(dat));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << hex;
  out.close();
  if (!out) return "error: " + path + ": cannot write: " + std::strerror(errno);
  return "ok " + std::to_string(static_cast<uint32_t>(to) - from + 1);
}

}  // namespace cli

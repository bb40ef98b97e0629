// The page's entry points of the scope (src/scope): the bus of the last
// step for the Debug tab's timing diagram, the flags' working, the shadow
// 8085 and its finding, the cycles of an instruction for the opcode
// reference, the T-state count and the delay calculator.
#include <emscripten/emscripten.h>

#include <string>

#include "app/kit_app.h"
#include "i8085/bus_cycles.h"
#include "scope/delay.h"
#include "text/text_out.h"

namespace web {
KitApp* CurrentApp();
}

namespace {

MainScene* Main() {
  KitApp* app = web::CurrentApp();
  return app ? app->main() : nullptr;
}

std::string CyclesJson(const std::vector<i8085::SymbolicCycle>& cycles) {
  std::string o = "[";
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    if (i) o += ',';
    o += "{\"k\":\"" + std::string(CycleName(cycles[i].kind)) + "\",\"t\":" + std::to_string(cycles[i].tstates) +
         ",\"a\":" + textout::Json(cycles[i].address) + ",\"d\":" + textout::Json(cycles[i].data) + "}";
  }
  return o + "]";
}

}  // namespace

extern "C" {

// Changes whenever what kit85_scope gives does.
EMSCRIPTEN_KEEPALIVE int kit85_scope_version() {
  MainScene* m = Main();
  return m ? static_cast<int>(m->scope->version() & 0x7FFFFFFF) : 0;
}

// {"model","shadow":bool,"diverged":null|{at,what},"bus":null|{"at","mnemonic",
// "taken","interrupt","cycles":[{"k","t","a","d"}]},"flags":null|{...}}: the
// bus's addresses and data as numbers, -1 where the bus carries none.
EMSCRIPTEN_KEEPALIVE const char* kit85_scope() {
  static std::string out;
  MainScene* m = Main();
  if (m == nullptr) return "null";
  const scope::Scope& s = *m->scope;
  const CpuModel model = m->exicuter->model;
  out = std::string("{\"model\":") + (model == CpuModel::kIntel8085 ? "\"8085\"" : "\"kit\"") +
        ",\"shadow\":" + (s.shadowOn() ? "true" : "false") + ",\"diverged\":" + s.DivergedJson() + ",\"bus\":";
  const i8085::BusRecord& b = s.bus();
  if (b.count == 0) {
    out += "null";
  } else {
    const OpcodeInfo& info = OpcodeTable(model)[b.opcode];
    out += "{\"at\":" + std::to_string(b.at) + ",\"mnemonic\":" +
           textout::Json(b.interrupt ? "interrupt" : info.defined ? info.mnemonic : info.text) +
           ",\"taken\":" + (b.taken ? "true" : "false") + ",\"interrupt\":" + (b.interrupt ? "true" : "false") +
           ",\"cycles\":[";
    for (uint8_t i = 0; i < b.count; ++i) {
      const i8085::BusCycle& c = b.cycles[i];
      if (i) out += ',';
      out += "{\"k\":\"" + std::string(CycleName(c.kind)) + "\",\"t\":" + std::to_string(c.tstates) +
             ",\"a\":" + std::to_string(c.address) + ",\"d\":" + std::to_string(c.data) + "}";
    }
    out += "]}";
  }
  out += ",\"flags\":";
  out += s.flags() ? s.flags()->json : std::string("null");
  out += "}";
  return out.c_str();
}

// The cycles of an opcode of the selected model, named: [{"k","t","a","d"}],
// `taken` 1 for a conditional instruction whose condition holds, 2 for RST
// n as the answer to INTA.
EMSCRIPTEN_KEEPALIVE const char* kit85_cycles_of(int opcode, int taken) {
  static std::string out;
  MainScene* m = Main();
  const CpuModel model = m ? m->exicuter->model : CpuModel::kKit;
  out = CyclesJson(i8085::SymbolicCycles(static_cast<uint8_t>(opcode & 0xFF), model, taken == 1, taken == 2));
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE int kit85_set_shadow(int on) {
  MainScene* m = Main();
  if (m == nullptr) return 0;
  m->scope->SetShadow(*m->exicuter, on != 0);
  return 1;
}

// T-states since the run or single stepping started.
EMSCRIPTEN_KEEPALIVE double kit85_tstates() {
  MainScene* m = Main();
  return m ? static_cast<double>(m->exicuter->cycles) : 0;
}

// The delay calculator (scope/delay.h) on memory as it stands.
EMSCRIPTEN_KEEPALIVE const char* kit85_delay(int from, int to, double wantedMs) {
  static std::string out;
  MainScene* m = Main();
  if (m == nullptr) return "null";
  out = scope::DelayJson(*m->dat, static_cast<uint16_t>(from), static_cast<uint16_t>(to), wantedMs);
  return out.c_str();
}

}  // extern "C"

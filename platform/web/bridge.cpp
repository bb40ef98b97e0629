// The page's entry points into the kit. The renderer calls these and
// nothing else: boot once, then a frame per animation frame, presses and
// typing as the user makes them, and the UI model's changes after each.
//
// Text leaves as UTF-8 (each Latin-1 byte of the kit one character) and
// typed text arrives as UTF-8; a returned pointer stays valid until the
// next call of the same function.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "app/kit_app.h"
#include "asm/assembler.h"
#include "asm/disassembler.h"
#include "asm/intel_hex.h"
#include "asm/kit_memory.h"
#include "grade/self_check.h"
#include "text/text_out.h"
#include "monitor/exicuter.h"
#include "i8085/i8085.h"
#include "isa/opcodes.h"
#include "panel/display.h"
#include "panel/keypad.h"
#include "web/web_ads.h"
#include "web/web_load.h"
#include "web/web_platform.h"
#include "web/web_store.h"
#include "text/number_text.h"

namespace {

struct WebKit {
  web::WebPlatform platform;
  web::WebPrefStore store;
  web::WebAdService ads;
  KitApp app{platform, store, ads};
};

std::unique_ptr<WebKit> g_kit;

}  // namespace

// The running kit, for the entry points of the other bridge files.
namespace web {
KitApp* CurrentApp() { return g_kit ? &g_kit->app : nullptr; }
}  // namespace web

namespace {

// What the renderer was last sent of each label, so that a label that only
// grew at its end or lost text at its front (the trace console) goes out as
// those two edits instead of whole.
struct SentLabel {
  std::string text;
  uint64_t erasedFront = 0;
};
std::unordered_map<std::string, SentLabel> g_sent;

// An assembly's errors sent to the page: the first ones, and the count.
constexpr std::size_t kErrorsShown = 100;

// Labels shorter than this always go out whole.
constexpr std::size_t kIncrementalFrom = 128;

const char* KindName(engine::Element::Kind kind) {
  switch (kind) {
    case engine::Element::Kind::Object: return "object";
    case engine::Element::Kind::Label: return "label";
    case engine::Element::Kind::Image: return "image";
    case engine::Element::Kind::Slider: return "slider";
    case engine::Element::Kind::Input: return "input";
    case engine::Element::Kind::Button: return "button";
  }
  return "object";
}

void AppendLabel(std::string& out, const engine::Label& label) {
  const std::string& text = label.text();
  SentLabel& sent = g_sent[label.id()];
  const uint64_t dropped = label.erasedFront() - sent.erasedFront;
  bool incremental = false;
  if (label.erasedFront() >= sent.erasedFront && dropped <= sent.text.size() && text.size() >= kIncrementalFrom) {
    const std::size_t kept = sent.text.size() - static_cast<std::size_t>(dropped);
    incremental = text.size() >= kept && text.compare(0, kept, sent.text, static_cast<std::size_t>(dropped), kept) == 0;
    if (incremental) {
      out += ",\"erase\":" + std::to_string(dropped) + ",\"append\":" + textout::Json(std::string_view(text).substr(kept));
    }
  }
  if (!incremental) out += ",\"text\":" + textout::Json(text);
  sent.text = text;
  sent.erasedFront = label.erasedFront();
  out += ",\"font\":";
  out += label.font() ? textout::Json(label.font()->name) : std::string("null");
}

void AppendElement(std::string& out, const engine::Element& e) {
  out += "{\"id\":" + textout::Json(e.id()) + ",\"kind\":\"" + KindName(e.kind()) + "\",\"active\":";
  out += e.active() ? "true" : "false";
  switch (e.kind()) {
    case engine::Element::Kind::Label:
      AppendLabel(out, static_cast<const engine::Label&>(e));
      break;
    case engine::Element::Kind::Image:
      out += ",\"picture\":" + textout::Json(static_cast<const engine::Image&>(e).picture());
      break;
    case engine::Element::Kind::Slider: {
      out += ",\"value\":";
      out += numtext::GeneralText(static_cast<double>(static_cast<const engine::Slider&>(e).value()), 6);
      break;
    }
    case engine::Element::Kind::Input:
      out += ",\"text\":" + textout::Json(static_cast<const engine::InputField&>(e).text());
      break;
    default:
      break;
  }
  out += '}';
}

// A JSON string literal of text that is already UTF-8 (the editor's source
// and what the assembler says about it), passed through as it is.
std::string JsonUtf8(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      numtext::AppendUnicodeEscape(out, u);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// The main scene's memory, or nullptr before it is there.
Dat* KitMemory() {
  if (!g_kit) return nullptr;
  MainScene* main = g_kit->app.main();
  return main ? main->dat.get() : nullptr;
}

// A program can only go into memory while the kit waits for keys: not
// while a run is in progress.
const char* WriteRefusal() {
  MainScene* main = g_kit ? g_kit->app.main() : nullptr;
  if (!main) return "the kit is not ready yet";
  if (main->exicuter->RunExecute) return "a program is running: stop it first (STOP)";
  return nullptr;
}

std::string SegmentsJson(const std::vector<asm85::Segment>& segments) {
  std::string out = "[";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += ',';
    out += "{\"address\":" + std::to_string(segments[i].address) + ",\"length\":" +
           std::to_string(segments[i].bytes.size()) + "}";
  }
  return out + "]";
}

// Entries whose text changed under the kit (another tab's writes, or
// refused ones undone): the panel and the debugger follow them.
void Moved(const std::vector<web::WebPrefStore::Moved>& moved) {
  for (const web::WebPrefStore::Moved& m : moved) g_kit->app.EntryChangedElsewhere(m.key, m.before);
}

// Writes a program's bytes into memory and the browser's store as one
// unit: what the store refuses undoes every byte. The reason when nothing
// was written, or nullptr.
const char* StoreUnit(const std::vector<asm85::Segment>& segments, std::size_t& written, std::size_t& refusedCells) {
  Moved(g_kit->store.Flush());
  written = asm85::StoreBytes(*KitMemory(), segments);
  std::vector<web::WebPrefStore::Moved> moved;
  std::vector<std::string> refused;
  const bool ok = g_kit->store.FlushAll(moved, refused);
  Moved(moved);
  if (ok) return nullptr;
  written = 0;
  refusedCells = refused.size();
  return "the browser's storage for the kit is full";
}

CpuModel ModelOf(int model) { return model == 1 ? CpuModel::kIntel8085 : CpuModel::kKit; }

const char* Keep(std::string& slot, std::string value) {
  slot = std::move(value);
  return slot.c_str();
}

}  // namespace

extern "C" {

// Makes the kit (its store read from local storage) and opens the terms
// screen. A second call does nothing.
EMSCRIPTEN_KEEPALIVE void kit85_boot() {
  if (g_kit) return;
  g_kit = std::make_unique<WebKit>();
  g_kit->app.engine().SetLoadFactory(&web::WebSceneLoad::Begin);
  g_kit->app.Boot();
}

// One frame at t seconds since the page started.
EMSCRIPTEN_KEEPALIVE void kit85_frame(double t) {
  if (g_kit) g_kit->app.engine().RunFrame(t);
}

// A press of the button with this id; 0 when there is no such button.
EMSCRIPTEN_KEEPALIVE int kit85_press(const char* id) {
  return g_kit && g_kit->app.engine().Press(id) ? 1 : 0;
}

// The user's text in an input field; 0 when there is no such field or the
// text holds a character the kit cannot keep (above U+00FF), which changes
// nothing.
EMSCRIPTEN_KEEPALIVE int kit85_type(const char* id, const char* utf8) {
  if (!g_kit) return 0;
  std::string text;
  if (!textout::Latin1(utf8, text)) return 0;
  return g_kit->app.engine().Type(id, text) ? 1 : 0;
}

// The UI elements changed since the last call, as JSON:
// {"scene":NAME,"changes":[{"id","kind","active", and by kind "text" and
// "font" (a label: or "erase" and "append" in place of "text"), "picture",
// "value" or "text" (an input field)}]}.
EMSCRIPTEN_KEEPALIVE const char* kit85_changes() {
  static std::string out;
  out = "{\"scene\":";
  if (!g_kit) return Keep(out, out + "\"\",\"changes\":[]}");
  out += textout::Json(g_kit->app.engine().sceneName());
  out += ",\"changes\":[";
  bool first = true;
  for (const engine::Element* e : g_kit->app.engine().ui().TakeChanges()) {
    if (!first) out += ',';
    first = false;
    AppendElement(out, *e);
  }
  out += "]}";
  return out.c_str();
}

// The main scene's state object (the `state` of `kit85 script`), or null.
EMSCRIPTEN_KEEPALIVE const char* kit85_state() {
  static std::string out;
  return Keep(out, g_kit ? g_kit->app.StateJson() : "null");
}

// The trace console's text.
EMSCRIPTEN_KEEPALIVE const char* kit85_console() {
  static std::string out;
  std::string text;
  if (g_kit) {
    const engine::Element* e = g_kit->app.engine().ui().Find("console");
    if (e && e->kind() == engine::Element::Kind::Label) text = static_cast<const engine::Label*>(e)->text();
  }
  return Keep(out, textout::Utf8(text));
}

EMSCRIPTEN_KEEPALIVE const char* kit85_scene() {
  static std::string out;
  return Keep(out, g_kit ? textout::Utf8(g_kit->app.engine().sceneName()) : std::string());
}


// The panel as the page draws it: {"segments":[six segment masks, M1 to
// D2 (panel/segments.h)],"field":"address", "data" or "" (the field the
// next hex key types into),"traceFull":whether this run's trace has
// reached its limit of lines}; null outside the main scene.
EMSCRIPTEN_KEEPALIVE const char* kit85_panel() {
  static std::string out;
  MainScene* main = g_kit ? g_kit->app.main() : nullptr;
  if (main == nullptr || main->display == nullptr) return Keep(out, "null");
  out = "{\"segments\":[";
  bool first = true;
  for (uint8_t m : main->display->Segments()) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(m);
  }
  out += "],\"field\":\"";
  out += main->display->ActiveField();
  out += "\",\"traceFull\":";
  out += main->exicuter->executionCount >= Exicuter::kTraceLimit ? "true" : "false";
  out += '}';
  return out.c_str();
}

// The keypad and the flag names for the page: {"keys":[{"id","cap",
// "shortcut","help"}, row by row],"flags":[names in the flag label's order]}.
EMSCRIPTEN_KEEPALIVE const char* kit85_keypad() {
  static std::string out;
  out = "{\"keys\":[";
  bool first = true;
  for (const panel::KeyInfo& k : panel::Keypad()) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + textout::Json(k.id) + ",\"cap\":" + textout::Json(k.cap) +
           ",\"shortcut\":" + textout::Json(k.shortcut) + ",\"help\":" + textout::Json(k.help) + "}";
  }
  out += "],\"flags\":[";
  first = true;
  for (const char* f : panel::FlagNames()) {
    if (!first) out += ',';
    first = false;
    out += textout::Json(f);
  }
  out += "]}";
  return out.c_str();
}

// The instruction set for the reference pages, of the processor model the
// settings select: {"model","groups":[names in the order shown],"opcodes":
// [{"code","mnemonic","bytes","group","summary"}]}, every opcode that
// names an instruction, by opcode byte.
EMSCRIPTEN_KEEPALIVE const char* kit85_opcodes() {
  static std::string out[2];
  const CpuModel model = g_kit && g_kit->app.main() ? g_kit->app.main()->exicuter->model : CpuModel::kKit;
  std::string& o = out[model == CpuModel::kIntel8085 ? 1 : 0];
  if (!o.empty()) return o.c_str();
  o = model == CpuModel::kIntel8085 ? "{\"model\":\"8085\",\"groups\":[" : "{\"model\":\"kit\",\"groups\":[";
  for (std::size_t i = 0; i < kOpGroups.size(); ++i) {
    if (i) o += ',';
    o += textout::Json(GroupName(kOpGroups[i]));
  }
  o += "],\"opcodes\":[";
  bool first = true;
  for (const OpcodeInfo& op : OpcodeTable(model)) {
    if (!op.defined) continue;
    if (!first) o += ',';
    first = false;
    o += "{\"code\":" + textout::Json(op.text) + ",\"mnemonic\":" + textout::Json(op.mnemonic) +
         ",\"bytes\":" + std::to_string(op.bytes) + ",\"group\":" + textout::Json(GroupName(op.group)) +
         ",\"summary\":" + textout::Json(op.summary) + "}";
  }
  o += "]}";
  return o.c_str();
}

// The processor settings and the exact model's stack pointer, for the
// page's processor bar: {"model":"kit"|"8085","speed":"kit"|"real"|"max"|N,
// "SP":n|null,"cycles":n}.
EMSCRIPTEN_KEEPALIVE const char* kit85_processor() {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  if (m == nullptr) return Keep(out, "null");
  const Exicuter& x = *m->exicuter;
  const i8085::Registers* r = x.exactRegisters();
  return Keep(out, std::string("{\"model\":") + (r ? "\"8085\"" : "\"kit\"") + ",\"speed\":" +
                       textout::Json(x.SpeedText()) + ",\"SP\":" + (r ? std::to_string(r->sp) : "null") +
                       ",\"cycles\":" + std::to_string(x.cycles) + "}");
}

// The settings: the processor model ("kit" or "8085"), the speed ("kit",
// "real", "max"), and a value for IN of a port (0 to 255; one or two
// hexadecimal digits). Each returns 1, or 0 for a value it refuses.
EMSCRIPTEN_KEEPALIVE int kit85_set_model(const char* model) {
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  if (m == nullptr) return 0;
  const std::string v = model;
  if (v != "kit" && v != "8085") return 0;
  m->exicuter->SetModel(v == "8085" ? CpuModel::kIntel8085 : CpuModel::kKit);
  return 1;
}
EMSCRIPTEN_KEEPALIVE int kit85_set_speed(const char* speed) {
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return m != nullptr && m->exicuter->SetSpeed(speed) ? 1 : 0;
}
// An interrupt button of the exact model: "TRAP", "7.5", "6.5", "5.5".
EMSCRIPTEN_KEEPALIVE int kit85_interrupt(const char* line) {
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return m != nullptr && m->exicuter->RaiseInterrupt(line) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int kit85_set_inport(int port, const char* value) {
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return m != nullptr && m->exicuter->SetInputPort(port, value) ? 1 : 0;
}

// Assembles the editor's source (UTF-8) for the model (0 the kit's, 1 the
// Intel 8085's) and, when `write` is 1 and there is no error, writes every
// byte into memory as keying does, and into the browser's store, all or
// nothing. As JSON: {"ok","errors":[{"line","col","message"}] (the first
// kErrorsShown),"warnings" (the same form, never stopping the assembly),
// "errorCount" (all of them),"listing","start" (END's address or null),
// "run" (where Run starts and why),"segments":[{"address","length"}],"bytes","written"
// (bytes written to memory),"refused" (why nothing was written, or null),
// "refusedCells" (how many the store refused)}. Columns count the bytes of
// the line's UTF-8.
EMSCRIPTEN_KEEPALIVE const char* kit85_assemble(const char* utf8, int model, int write) {
  static std::string out;
  const asm85::Assembly a = asm85::Assemble(utf8 ? utf8 : "", ModelOf(model));
  std::size_t written = 0, refusedCells = 0;
  const char* refused = nullptr;
  if (write && a.ok()) {
    refused = WriteRefusal();
    if (!refused) refused = StoreUnit(a.segments, written, refusedCells);
  }
  out = "{\"ok\":";
  out += a.ok() ? "true" : "false";
  // The first kErrorsShown of a list of diagnostics, as a JSON array.
  const auto diagnostics = [](const std::vector<asm85::Diagnostic>& list) {
    std::string json = "[";
    for (std::size_t i = 0; i < list.size() && i < kErrorsShown; ++i) {
      if (i) json += ',';
      const asm85::Diagnostic& d = list[i];
      json += "{\"line\":" + std::to_string(d.line) + ",\"col\":" + std::to_string(d.col) +
              ",\"message\":" + JsonUtf8(d.message) + "}";
    }
    return json + "]";
  };
  out += ",\"errors\":" + diagnostics(a.errors);
  out += ",\"warnings\":" + diagnostics(a.warnings);
  out += ",\"errorCount\":" + std::to_string(a.errors.size() + a.moreErrors);
  out += ",\"listing\":" + JsonUtf8(a.ok() ? asm85::ListingText(a) : std::string());
  out += ",\"start\":" + (a.start ? std::to_string(*a.start) : std::string("null"));
  // Where Run starts, and why (asm85::RunStart): "end", "label" or "first".
  const asm85::RunStartAt run = asm85::RunStart(a);
  static constexpr const char* kFrom[] = {nullptr, "end", "label", "first"};
  out += ",\"run\":";
  if (run.from == asm85::StartFrom::kNone) {
    out += "null";
  } else {
    out += "{\"from\":\"" + std::string(kFrom[static_cast<int>(run.from)]) + "\",\"address\":" +
           std::to_string(run.address) + "}";
  }
  out += ",\"segments\":" + SegmentsJson(a.segments);
  out += ",\"bytes\":" + std::to_string(a.ByteCount());
  out += ",\"written\":" + std::to_string(written);
  out += ",\"refused\":" + (refused ? JsonUtf8(refused) : std::string("null"));
  out += ",\"refusedCells\":" + std::to_string(refusedCells) + "}";
  return out.c_str();
}

// The Check tab: the editor's source against a task's visible cases, on
// kits of their own (grade/self_check.h); the task is the JSON of its TOML.
// With `run` 0 the task is only read.
EMSCRIPTEN_KEEPALIVE const char* kit85_check(const char* taskJson, const char* source, int run) {
  static std::string out;
  return Keep(out, grade::SelfCheckJson(taskJson ? taskJson : "", source ? source : "", run != 0));
}

// `count` instructions of memory from `from` for the memory view, reading
// the cells without creating any: [{"address","bytes":[...],"text"}],
// addresses wrapping past FFFFh.
EMSCRIPTEN_KEEPALIVE const char* kit85_disassemble(int from, int count, int model) {
  static std::string out;
  Dat* dat = KitMemory();
  if (!dat) return Keep(out, "[]");
  const asm85::ByteReader read = asm85::CellReader(*dat);
  out = "[";
  auto at = static_cast<uint16_t>(from);
  for (int i = 0; i < count && i < 4096; ++i) {
    const asm85::Decoded d = asm85::Disassemble(at, read, ModelOf(model));
    if (i) out += ',';
    out += "{\"address\":" + std::to_string(at) + ",\"bytes\":[";
    for (int k = 0; k < d.length; ++k) {
      if (k) out += ',';
      out += std::to_string(read(static_cast<uint16_t>(at + k)));
    }
    out += "],\"text\":" + textout::Json(d.text) + "}";
    at = static_cast<uint16_t>(at + d.length);
  }
  out += "]";
  return out.c_str();
}

// Memory from `from` to `to` (inclusive) as Intel HEX, read without
// creating cells; empty when from > to or the kit is not ready.
EMSCRIPTEN_KEEPALIVE const char* kit85_hex_export(int from, int to) {
  static std::string out;
  Dat* dat = KitMemory();
  if (!dat || from < 0 || to > 0xFFFF || from > to) return Keep(out, "");
  return Keep(out, asm85::WriteIntelHex(static_cast<uint16_t>(from), static_cast<uint16_t>(to), asm85::CellReader(*dat)));
}

// Loads Intel HEX text into memory as keying writes it, and into the
// browser's store, all or nothing: {"ok","error":{"line","message"} or
// null,"segments","start","written","refused","refusedCells"}.
EMSCRIPTEN_KEEPALIVE const char* kit85_hex_import(const char* text) {
  static std::string out;
  const asm85::HexParse p = asm85::ParseIntelHex(text ? text : "");
  const char* refused = p.ok() ? WriteRefusal() : nullptr;
  std::size_t written = 0, refusedCells = 0;
  if (p.ok() && !refused) refused = StoreUnit(p.image->segments, written, refusedCells);
  out = "{\"ok\":";
  out += p.ok() && !refused ? "true" : "false";
  out += ",\"error\":";
  out += p.ok() ? std::string("null")
                : "{\"line\":" + std::to_string(p.error.line) + ",\"message\":" + JsonUtf8(p.error.message) + "}";
  out += ",\"segments\":" + (p.ok() ? SegmentsJson(p.image->segments) : std::string("[]"));
  out += ",\"start\":" + (p.ok() && p.image->start ? std::to_string(*p.image->start) : std::string("null"));
  out += ",\"written\":" + std::to_string(written);
  out += ",\"refused\":" + (refused ? JsonUtf8(refused) : std::string("null"));
  out += ",\"refusedCells\":" + std::to_string(refusedCells) + "}";
  return out.c_str();
}

// What the memory view follows each frame, without the whole state:
// {"pointer","running","stepping"} (stepping while the single-step panel
// is shown), or null outside the main scene.
EMSCRIPTEN_KEEPALIVE const char* kit85_cpu_brief() {
  static std::string out;
  MainScene* main = g_kit ? g_kit->app.main() : nullptr;
  if (!main) return Keep(out, "null");
  const Exicuter& x = *main->exicuter;
  out = "{\"pointer\":" + std::to_string(x.pointer) + ",\"running\":" + (x.RunExecute ? "true" : "false") +
        ",\"stepping\":" + (x.singlerunpannel && x.singlerunpannel->active() ? "true" : "false") + "}";
  return out.c_str();
}

// The text of memory cell `addr` as the store holds it, as a JSON string,
// or null for a cell without an entry; creates nothing.
EMSCRIPTEN_KEEPALIVE const char* kit85_load(int addr) {
  static std::string out;
  Dat* dat = KitMemory();
  if (!dat || addr < 0 || addr > 0xFFFF) return Keep(out, "null");
  const engine::PrefEntry* e = dat->store().FindCell(static_cast<uint16_t>(addr));
  if (!e) return Keep(out, "null");
  return Keep(out, e->isInt ? std::to_string(e->intValue) : textout::Json(e->text));
}

// The debugger: the view of the 256-byte page of memory that holds
// `page` (debug::Debugger::ViewJson), or null outside the main scene; and
// one of its commands (Debugger::Command), 1 when it went as asked.
EMSCRIPTEN_KEEPALIVE const char* kit85_debug_view(int page) {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return Keep(out, m ? m->debugger->ViewJson(static_cast<uint16_t>(page)) : std::string("null"));
}
EMSCRIPTEN_KEEPALIVE int kit85_debug(const char* op, const char* arg) {
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  std::string a;
  if (m == nullptr || !textout::Latin1(arg, a)) return 0;
  const bool done = m->debugger->Command(op, a);
  // A step back or an edit between steps: the shadow 8085 starts again.
  m->scope->Resync(*m->exicuter);
  return done ? 1 : 0;
}

// The lab bench (lab/bench.h): its object as the script's `bench` prints
// it; one of its command lines (device, wire, set, unwire, remove, reset,
// clear), "ok" or what is wrong; a whole bench file put in its place, or
// the bench as a bench file; and the DAC's and the scope's traces from bus
// time `from` on. Outside the main scene: null, or the refusal.
EMSCRIPTEN_KEEPALIVE const char* kit85_bench() {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return Keep(out, m ? m->bench->StateJson() : std::string("null"));
}
EMSCRIPTEN_KEEPALIVE const char* kit85_bench_line(const char* text) {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  if (m == nullptr) return Keep(out, "there is no bench here");
  const std::string e = m->bench->Command(text);
  return Keep(out, e.empty() ? "ok" : e);
}
EMSCRIPTEN_KEEPALIVE const char* kit85_bench_load(const char* json) {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  if (m == nullptr) return Keep(out, "there is no bench here");
  const std::string e = m->bench->LoadJson(json);
  return Keep(out, e.empty() ? "ok" : e);
}
EMSCRIPTEN_KEEPALIVE const char* kit85_bench_save() {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return Keep(out, m ? m->bench->SaveJson() : std::string("null"));
}
EMSCRIPTEN_KEEPALIVE const char* kit85_bench_scope(double from) {
  static std::string out;
  MainScene* m = g_kit ? g_kit->app.main() : nullptr;
  return Keep(out, m ? m->bench->ScopeJson(static_cast<lab::Time>(from)) : std::string("null"));
}

// The page's report on a background scene load.
EMSCRIPTEN_KEEPALIVE void kit85_load_progress(double progress, int finished) {
  web::WebSceneLoad::Report(static_cast<float>(progress), finished != 0);
}

// Another tab of the page changed local storage under the kit's prefix:
// the entry under key (UTF-8, without the prefix) now holds value, as
// stored, or is gone (value null).
EMSCRIPTEN_KEEPALIVE void kit85_store_changed(const char* key, const char* value) {
  if (!g_kit) return;
  std::string k, v;
  if (!textout::Latin1(key, k)) return;
  // A page of cells stays UTF-8 (its empty cells are outside Latin-1).
  bool present = value != nullptr;
  if (present && k.rfind("mem.", 0) == 0) v = value;
  else if (present) present = textout::Latin1(value, v);
  Moved(g_kit->store.Changed(k, present ? &v : nullptr));
}

// Writes what the kit changed since the last flush to local storage: the
// page calls this once a frame, and when it is hidden or closed.
EMSCRIPTEN_KEEPALIVE void kit85_store_flush() {
  if (g_kit) Moved(g_kit->store.Flush());
}

// Another tab cleared local storage as a whole: every entry is read again.
EMSCRIPTEN_KEEPALIVE void kit85_store_reload() {
  if (!g_kit) return;
  MainScene* m = g_kit->app.main();
  const std::string shown = m ? Dat::KeyOf(m->display->MemDisp) : std::string();
  const std::string before = g_kit->store.GetString(shown, "00");
  g_kit->store.Reload();
  if (m) {
    g_kit->app.EntryChangedElsewhere(shown, before);
    m->debugger->breakpoints().Load();
  }
}

// The user closed the full-screen advert.
EMSCRIPTEN_KEEPALIVE void kit85_interstitial_closed() { web::WebAdService::InterstitialClosed(); }

}  // extern "C"

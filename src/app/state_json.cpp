// The `state` object: exactly these keys in this order, no blanks.
#include "app/kit_app.h"
#include "text/text_out.h"
#include "i8085/i8085.h"

namespace {

class JsonObject {
 public:
  void Key(const char* k) {
    out_ += first_ ? "{\"" : ",\"";
    first_ = false;
    out_ += k;
    out_ += "\":";
  }
  void Text(const char* k, std::string_view v) {
    Key(k);
    out_ += textout::Json(v);
  }
  void Number(const char* k, long long v) {
    Key(k);
    out_ += std::to_string(v);
  }
  void Bool(const char* k, bool v) {
    Key(k);
    out_ += v ? "true" : "false";
  }
  void Raw(const char* k, std::string_view v) {
    Key(k);
    out_ += v;
  }
  std::string Close() { return out_ + "}"; }

 private:
  std::string out_;
  bool first_ = true;
};

std::string LabelText(const engine::Label* l) { return l ? l->text() : std::string(); }

}  // namespace

std::string KitApp::StateJson() {
  MainScene* m = main();
  if (m == nullptr) return "null";
  const Exicuter& x = *m->exicuter;
  const Display& d = *m->display;
  JsonObject o;
  o.Text("A", x.A);
  o.Text("B", x.B);
  o.Text("C", x.C);
  o.Text("D", x.D);
  o.Text("E", x.E);
  o.Text("H", x.H);
  o.Text("L", x.L);
  o.Number("Sign", x.Sign);
  o.Number("Zero", x.Zero);
  o.Number("AxCy", x.AxCy);
  o.Number("Par", x.Par);
  o.Number("Car", x.Car);
  o.Number("b2", x.b2);
  o.Number("b4", x.b4);
  o.Number("b6", x.b6);
  o.Number("pointer", x.pointer);
  o.Bool("gochk", x.gochk);
  o.Bool("compileSucess", x.compileSucess);
  o.Bool("errorend", x.errorend);
  o.Bool("RunExecute", x.RunExecute);
  o.Bool("wat", x.wat);
  o.Number("executionCount", x.executionCount);
  o.Number("dFlag", x.dFlag);
  o.Text("MemDisp", d.MemDisp);
  o.Text("DatDisp", d.DatDisp);
  o.Bool("MemMode", d.MemMode);
  std::string digits;
  for (const engine::Label* l : {d.M1, d.M2, d.M3, d.M4, d.D1, d.D2}) {
    const std::string t = LabelText(l);
    digits += t.empty() ? std::string(" ") : t;
  }
  o.Text("digits", digits);
  const bool segment = !d.svndisp.empty() && d.svndisp[0]->font() == d.seven && d.seven != d.digi;
  o.Text("font", segment ? "segment" : "digit");
  o.Text("wholecode", d.wholecode);
  o.Bool("isleftenty", d.isleftenty);
  o.Number("pos", d.pos);
  o.Text("maskstatus", x.maskstatus);
  std::string stack = "[";
  for (std::size_t i = 0; i < x.MPstack.size(); ++i) {
    if (i) stack += ',';
    stack += textout::Json(x.MPstack[i]);
  }
  o.Raw("MPstack", stack + "]");
  std::string ret = "[";
  for (std::size_t i = 0; i < x.tem_pnt.size(); ++i) {
    if (i) ret += ',';
    ret += std::to_string(x.tem_pnt[i]);
  }
  o.Raw("tem_pnt", ret + "]");
  std::string ports = "{";
  bool firstPort = true;
  for (int p = 0; p < 256; ++p) {
    if (!x.port_address[p]) continue;
    if (!firstPort) ports += ',';
    firstPort = false;
    ports += "\"" + std::to_string(p) + "\":" + textout::Json(*x.port_address[p]);
  }
  o.Raw("ports", ports + "}");
  o.Text("Flge", LabelText(x.Flge));
  o.Text("snglstpexctlog", LabelText(x.snglstpexctlog));
  o.Text("nextdat", LabelText(x.nextdat));
  o.Bool("prgmrunblock", x.prgmrunblock && x.prgmrunblock->active());
  o.Bool("singlerunpannel", x.singlerunpannel && x.singlerunpannel->active());
  o.Number("interstitials", interstitialsShown);
  // The processor model, its stack pointer and T-state count, and the
  // debugger's breakpoints and history. The kit's own model has no stack
  // pointer; it counts the 8085's T-states of its instructions.
  const i8085::Registers* exact = x.exactRegisters();
  o.Text("model", exact ? "8085" : "kit");
  o.Raw("SP", exact ? std::to_string(exact->sp) : std::string("null"));
  o.Number("cycles", x.cycles);
  std::string breakpoints = "[";
  for (uint16_t a : m->debugger->breakpoints().List()) {
    if (breakpoints.size() > 1) breakpoints += ',';
    breakpoints += std::to_string(a);
  }
  o.Raw("breakpoints", breakpoints + "]");
  o.Number("history", static_cast<long long>(m->debugger->history()));
  // The segments the six digits light (bit 0 segment a ... bit 6 segment g).
  std::string segments = "[";
  for (uint8_t m : d.Segments()) {
    if (segments.size() > 1) segments += ',';
    segments += std::to_string(m);
  }
  o.Raw("segments", segments + "]");
  // Where the kit's model and a shadow 8085 running beside it first held
  // different registers, flags or memory; null while they agree or while
  // no shadow runs.
  o.Raw("diverged", m->scope->DivergedJson());
  return o.Close();
}

#include "scope/delay.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "isa/opcodes.h"
#include "memory/dat.h"
#include "monitor/exact_model.h"
#include "text/text_out.h"
#include "text/number_text.h"

namespace scope {

namespace {

std::string Hex4(unsigned v) { return numtext::HexText(v, 4); }

std::string Number(double v) { return numtext::FixedText(v, 3); }

bool Conditional(const OpcodeInfo& op) { return op.tstates != op.tstates_taken; }

}  // namespace

std::string DelayJson(Dat& memory, uint16_t from, uint16_t to, double wantedMs) {
  auto byte = [&memory](uint32_t a) { return KitBoard::ByteOf(memory.PeekCell(static_cast<uint16_t>(a))); };
  if (to < from) return "{\"error\":\"the loop's last address comes before its first\"}";
  const auto& table = OpcodeTable(CpuModel::kKit);
  struct Step {
    uint32_t at;
    const OpcodeInfo* op;
  };
  std::vector<Step> steps;
  uint32_t a = from;
  while (a <= to) {
    const OpcodeInfo& op = table[byte(a)];
    if (!op.defined) return "{\"error\":\"no instruction at " + Hex4(a) + "h\"}";
    steps.push_back({a, &op});
    if (steps.size() > 256) return "{\"error\":\"a loop of more than 256 instructions\"}";
    a += static_cast<uint32_t>(op.bytes);
  }
  if (a != static_cast<uint32_t>(to) + steps.back().op->bytes)
    return "{\"error\":\"" + Hex4(to) + "h is not the start of an instruction of the loop\"}";
  auto isJump = [](const OpcodeInfo& op) { return op.form == OperandForm::kA16 && op.name[0] == 'J'; };
  auto target = [&byte](const Step& s) { return static_cast<uint32_t>(byte(s.at + 2) << 8 | byte(s.at + 1)); };
  if (!isJump(*steps.back().op) || target(steps.back()) != from)
    return "{\"error\":\"a loop closes with a jump back to its first address: " + Hex4(to) + "h holds " +
           steps.back().op->name + ", not a jump to " + Hex4(from) + "h\"}";

  // Loops inside the loop (a jump back within it, as the inner count of a
  // nested delay): each runs the count loaded just before it (MVI r,N with
  // r counted down inside), every pass but its last taking its jump.
  struct Inner {
    std::size_t first, last;
    int64_t total;
  };
  std::vector<Inner> loopsInside;
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    if (!isJump(*steps[i].op)) continue;
    const uint32_t t = target(steps[i]);
    if (t < from || t > steps[i].at) continue;
    std::size_t k = 0;
    while (k < i && steps[k].at != t) ++k;
    if (steps[k].at != t) return "{\"error\":\"the jump at " + Hex4(steps[i].at) + "h goes inside an instruction\"}";
    for (const Inner& in : loopsInside)
      if (k <= in.last) return "{\"error\":\"loops nested three deep: time the inner ones on their own\"}";
    int64_t count = -1;
    if (k >= 1) {
      const OpcodeInfo& load = *steps[k - 1].op;
      const bool byteCount = std::string_view(load.name) == "MVI";
      const bool pairCount = std::string_view(load.name) == "LXI" && load.reg1 != Reg::kSP;
      for (std::size_t j = k; j <= i && (byteCount || pairCount); ++j)
        if (std::string_view(steps[j].op->name) == (byteCount ? "DCR" : "DCX") && steps[j].op->reg1 == load.reg1) {
          const uint32_t at = steps[k - 1].at;
          count = byteCount ? byte(at + 1) : byte(at + 2) << 8 | byte(at + 1);
          if (count == 0) count = byteCount ? 256 : 65536;
        }
    }
    if (count < 0)
      return "{\"error\":\"the loop inside at " + Hex4(t) +
             "h has no count loaded just before it (MVI r,N with DCR r in it, or LXI rp,N with DCX rp)\"}";
    int64_t innerPass = 0;
    for (std::size_t j = k; j <= i; ++j) innerPass += j == i ? steps[j].op->tstates_taken : steps[j].op->tstates;
    loopsInside.push_back({k, i, count * innerPass - (steps[i].op->tstates_taken - steps[i].op->tstates)});
  }
  auto inside = [&loopsInside](std::size_t i) {
    for (const Inner& in : loopsInside)
      if (i >= in.first && i <= in.last) return true;
    return false;
  };

  std::string list;
  int pass = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const OpcodeInfo& op = *steps[i].op;
    const bool last = i + 1 == steps.size();
    bool closesInner = false;
    for (const Inner& in : loopsInside)
      if (i == in.last) closesInner = true;
    const int t = (last || closesInner) && Conditional(op) ? op.tstates_taken : op.tstates;
    if (!inside(i)) pass += t;
    for (const Inner& in : loopsInside)
      if (i == in.first) pass += static_cast<int>(in.total);
    std::string text = op.name;
    if (op.form == OperandForm::kA16 || op.form == OperandForm::kPairD16) {
      text = op.mnemonic;
      const std::size_t p = text.find(op.form == OperandForm::kA16 ? "a16" : "d16");
      text.replace(p, 3, Hex4(byte(steps[i].at + 2) << 8 | byte(steps[i].at + 1)) + "h");
    } else if (op.form != OperandForm::kNone) {
      text = op.mnemonic;
      for (const char* f : {"d8", "p8"}) {
        const std::size_t p = text.find(f);
        if (p != std::string::npos) {
          text.replace(p, 2, numtext::HexText(byte(steps[i].at + 1), 2) + "h");
        }
      }
    }
    if (i) list += ',';
    list += "{\"at\":" + std::to_string(steps[i].at) + ",\"text\":" + textout::Json(text) + ",\"t\":" +
            std::to_string(t) + "}";
  }
  const OpcodeInfo& closing = *steps.back().op;
  const int lastPass = Conditional(closing) ? closing.tstates - closing.tstates_taken : 0;

  // The register the loop counts down, and its setup just before the loop.
  std::string counter = "null";
  int setup = 0;
  bool wide = false;
  std::string counterReg;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (inside(i)) continue;
    const Step& s = steps[i];
    const std::string_view n = s.op->name;
    if (n == "DCR" && s.op->reg1 != Reg::kM) {
      counterReg = RegName(s.op->reg1);
      counter = "\"" + counterReg + "\"";
      wide = false;
    }
    if (n == "DCX" && s.op->reg1 != Reg::kSP) {
      counterReg = RegName(s.op->reg1);
      // A pair counts as the pair: BC, DE, HL.
      const char* pairs[] = {"BC", "DE", "HL"};
      counter = std::string("\"") + pairs[s.op->reg1 == Reg::kB ? 0 : s.op->reg1 == Reg::kD ? 1 : 2] + "\"";
      wide = true;
    }
  }
  if (counter != "null" && from >= 2) {
    for (uint32_t back : {2u, 3u}) {
      if (from < back) continue;
      const OpcodeInfo& op = table[byte(from - back)];
      const bool loads = (back == 2 && !wide && std::string_view(op.name) == "MVI") ||
                         (back == 3 && wide && std::string_view(op.name) == "LXI");
      if (loads && counterReg == RegName(op.reg1)) setup = op.tstates;
    }
  }

  std::string out = "{\"from\":" + std::to_string(from) + ",\"to\":" + std::to_string(to) + ",\"instructions\":[" +
                    list + "],\"pass\":" + std::to_string(pass) + ",\"passUs\":" + Number(pass / kClockHz * 1e6) +
                    ",\"last\":" + std::to_string(lastPass) + ",\"counter\":" + counter + ",\"setup\":" +
                    std::to_string(setup) + ",\"wantedMs\":" + Number(wantedMs > 0 ? wantedMs : 0);
  if (wantedMs <= 0 || pass <= 0) return out + ",\"count\":null,\"nested\":null}";
  const double wanted = wantedMs / 1000 * kClockHz;
  const int64_t limit = wide ? 65536 : 256;
  int64_t n = std::llround((wanted - setup - lastPass) / pass);
  if (n < 1) n = 1;
  const bool fits = n < limit;
  const int64_t count = fits ? n : limit - 1;
  const int64_t total = setup + count * pass + lastPass;
  out += ",\"count\":" + std::to_string(count) + ",\"fits\":" + (fits ? "true" : "false") + ",\"totalT\":" +
         std::to_string(total) + ",\"totalMs\":" + Number(total / kClockHz * 1000);
  // Two registers: MVI outer; again: MVI inner; the loop; DCR outer; JNZ again.
  if (fits || wide) return out + ",\"nested\":null}";
  const int64_t body = 7 + lastPass + 4 + 10;  // MVI inner, the fall-through, DCR outer, JNZ outer
  const int64_t outer = std::max<int64_t>(1, std::llround((wanted - 7 + 3) / (255.0 * pass + body)));
  int64_t inner = std::llround(((wanted - 7 + 3) / outer - body) / pass);
  if (inner > 255) inner = 255;
  if (inner < 1) inner = 1;
  const int64_t nested = 7 + outer * (body + inner * pass) - 3;
  out += ",\"nested\":{\"outer\":" + std::to_string(outer) + ",\"inner\":" + std::to_string(inner) +
         ",\"fits\":" + (outer < 256 ? "true" : "false") + ",\"totalT\":" + std::to_string(nested) +
         ",\"totalMs\":" + Number(nested / kClockHz * 1000) + "}}";
  return out;
}

}  // namespace scope

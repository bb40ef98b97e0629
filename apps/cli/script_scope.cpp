#include "script_scope.h"

#include "app/kit_app.h"
#include "scope/delay.h"

namespace cli {

namespace {

// A wanted delay: decimal digits with at most one point, above 0 and at
// most 100000 ms.
bool Milliseconds(const std::string& t, double& out) {
  if (t.empty() || t.size() > 12) return false;
  double v = 0, scale = 0;
  for (char c : t) {
    if (c == '.') {
      if (scale != 0) return false;
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale != 0) {
        scale /= 10;
        v += (c - '0') * scale;
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  if (t == "." || v <= 0 || v > 100000) return false;
  out = v;
  return true;
}

}  // namespace

ScopeCommandResult ScopeCommand(KitApp& app, const std::vector<std::string>& w) {
  ScopeCommandResult r;
  const std::string& cmd = w[0];
  if (cmd != "bus" && cmd != "shadow" && cmd != "delay") return r;
  r.handled = true;
  MainScene* m = app.main();
  if (m == nullptr) {
    r.error = "there is no processor here";
    return r;
  }
  if (cmd == "delay") {
    // delay FROM TO [MS]: the loop's working (scope/delay.h).
    auto address = [](const std::string& t, uint16_t& v) {
      if (t.size() != 4) return false;
      v = 0;
      for (char c : t) {
        if (!Hexconverter::IsHexDigit(c)) return false;
        v = static_cast<uint16_t>(v * 16 + Hexconverter::equiNum(c));
      }
      return true;
    };
    uint16_t from = 0, to = 0;
    double ms = 0;
    if (w.size() < 3) {
      r.error = "delay needs FROM and TO";
    } else if (w.size() > 4) {
      r.error = "too many words for delay";
    } else if (!address(w[1], from) || !address(w[2], to)) {
      r.error = "delay takes FROM and TO of four uppercase hexadecimal digits";
    } else if (w.size() == 4 && !Milliseconds(w[3], ms)) {
      r.error = "delay takes a wanted delay in milliseconds, as 1.5";
    } else {
      r.lines.push_back(scope::DelayJson(*m->dat, from, to, ms));
    }
    return r;
  }
  if (cmd == "bus") {
    if (w.size() > 1) {
      r.error = "too many words for bus";
      return r;
    }
    const std::string text = m->scope->bus().Text();
    for (std::size_t p = 0; p < text.size();) {
      const std::size_t e = text.find('\n', p);
      r.lines.push_back(text.substr(p, e - p));
      p = e + 1;
    }
    return r;
  }
  if (w.size() < 2) {
    r.error = "shadow needs on or off";
  } else if (w.size() > 2) {
    r.error = "too many words for shadow";
  } else if (w[1] != "on" && w[1] != "off") {
    r.error = "shadow takes on or off";
  } else {
    m->scope->SetShadow(*m->exicuter, w[1] == "on");
  }
  return r;
}

}  // namespace cli

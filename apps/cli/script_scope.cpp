#include "script_scope.h"

#include "app/kit_app.h"

namespace cli {

ScopeCommandResult ScopeCommand(KitApp& app, const std::vector<std::string>& w) {
  ScopeCommandResult r;
  const std::string& cmd = w[0];
  if (cmd != "bus" && cmd != "shadow") return r;
  r.handled = true;
  MainScene* m = app.main();
  if (m == nullptr) {
    r.error = "there is no processor here";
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

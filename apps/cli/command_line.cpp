#include "command_line.h"

#include <iostream>
#include <string>
#include <vector>

#ifndef KIT85_VERSION
#define KIT85_VERSION "unknown"
#endif

namespace cli {
namespace {

// The command a usage error belongs to, and its name as typed ("kit85
// script"): the first, from the top, that was left unexpected arguments,
// else the innermost subcommand that the arguments reached.
const CLI::App* Culprit(const CLI::App& app, std::string& name) {
  const CLI::App* at = &app;
  name = app.get_name();
  while (const_cast<CLI::App*>(at)->remaining().empty() && !at->get_subcommands().empty()) {
    at = at->get_subcommands().front();
    name += " " + at->get_name();
  }
  return at;
}

// CLI11 names unexpected arguments all at once; say what the first one is.
std::string Problem(const CLI::ParseError& e, const CLI::App& at, bool top) {
  const std::vector<std::string> extras = const_cast<CLI::App&>(at).remaining();
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && !extras.empty()) {
    const std::string& first = extras.front();
    if (first.size() > 1 && first[0] == '-') return "unknown option " + first;
    return (top ? "unknown command " : "unexpected argument ") + first;
  }
  return e.what();
}

int UsageError(const CLI::App& at, const std::string& name, const std::string& problem) {
  if (!problem.empty()) std::cerr << name << ": " << problem << '\n';
  std::cerr << at.get_formatter()->make_help(&at, name, CLI::AppFormatMode::Normal);
  return 2;
}

}  // namespace

void SetUpCommandLine(CLI::App& app) {
  app.name("kit85");
  app.description("Kit85, an Intel 8085 trainer kit: the page's server and the kit without a screen.");
  app.set_version_flag("--version", std::string("kit85 ") + KIT85_VERSION, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(0, 1);
  app.get_formatter()->label("Usage", "usage");
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  app.get_formatter()->label("Subcommands", "Commands");
}

int RunCommandLine(CLI::App& app, int argc, char** argv, const int& exitCode) {
  // Set only now: a subcommand copies its parent's footer when it is added.
  app.footer("Run `kit85 COMMAND --help` for the options of a command.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    std::string name;
    const CLI::App* at = Culprit(app, name);
    return UsageError(*at, name, Problem(e, *at, at == &app));
  }
  if (app.get_subcommands().empty()) return UsageError(app, app.get_name(), "");
  return exitCode;
}

}  // namespace cli

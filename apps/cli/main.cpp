// The kit85 command. Each subcommand is a file of apps/cli/ with a Register
// function (see command_line.h); adding one is one line here.
#include "command_line.h"

int main(int argc, char** argv) {
  CLI::App app;
  cli::SetUpCommandLine(app);
  int exitCode = 0;
  cli::RegisterAsm(app, exitCode);
  cli::RegisterCpm(app, exitCode);
  cli::RegisterDisasm(app, exitCode);
  cli::RegisterGrade(app, exitCode);
  cli::RegisterScript(app, exitCode);
  cli::RegisterServe(app, exitCode);
  return cli::RunCommandLine(app, argc, argv, exitCode);
}

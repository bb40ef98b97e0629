// kit85's command line: one CLI11 app with a subcommand per file of
// apps/cli/. Each subcommand file defines its Register function, which adds
// the subcommand to the app with its options and a callback that runs it
// and stores the command's exit code.
#pragma once

#include <CLI/CLI.hpp>

namespace cli {

// Gives app the program's name, --help, --version and the usage texts.
void SetUpCommandLine(CLI::App& app);

// Parses the arguments, which runs the chosen subcommand's callback, and
// returns the exit code: the command's own (exitCode), 0 after --help or
// --version, and 2 for a usage error, which prints the problem and the
// usage of the command it was found in on standard error. A callback may
// throw CLI::ValidationError for a usage problem it finds itself.
int RunCommandLine(CLI::App& app, int argc, char** argv, const int& exitCode);

// The subcommands, in alphabetical order.
void RegisterAsm(CLI::App& app, int& exitCode);     // asm_command.cpp
void RegisterCpm(CLI::App& app, int& exitCode);     // cpm_cmd.cpp
void RegisterDisasm(CLI::App& app, int& exitCode);  // asm_command.cpp
void RegisterGrade(CLI::App& app, int& exitCode);   // grade_command.cpp
void RegisterScript(CLI::App& app, int& exitCode);  // script_command.cpp
void RegisterServe(CLI::App& app, int& exitCode);   // serve.cpp

}  // namespace cli

// tavctl's sub-commands. Each lives in a file of its own and registers itself with a
// TAVCTL_COMMAND line, so that adding a command touches no other file.
//
// main() answers `tavctl NAME --help` for every command from its Command entry (usage lines and
// examples), so a command never parses --help itself. Exit codes: 0 success, 1 a failure (a store
// that cannot be opened or read, an unknown configuration, a refused write), 2 a usage error.
#ifndef TAVCTL_COMMAND_H_
#define TAVCTL_COMMAND_H_

#include <string>
#include <vector>

namespace tavctl {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
  const char* name;      // first word on the command line, e.g. "tables"
  const char* summary;   // one line: what the command does (listed by `tavctl help`)
  const char* usage;     // the forms of its arguments after the name, one per line ("\n" between)
  const char* examples;  // whole command lines, one per line, at least one
  int (*run)(const std::vector<const char*>& args);  // args after the name; returns the exit code
};

// Adds `command` to the table that main() dispatches on. Called from static initialisers.
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// Prints "tavctl NAME: <what>" and the command's usage lines to standard error; returns
// kExitUsage. `command` is a registered command's name.
int UsageError(const char* command, const std::string& what);

// Prints "tavctl NAME: <what>" to standard error; returns kExitFailure.
int Failure(const char* command, const std::string& what);

}  // namespace tavctl

#define TAVCTL_CONCAT_INNER(a, b) a##b
#define TAVCTL_CONCAT(a, b) TAVCTL_CONCAT_INNER(a, b)
#define TAVCTL_COMMAND(...) \
  static const bool TAVCTL_CONCAT(tavctl_registered_, __LINE__) = ::tavctl::RegisterCommand({__VA_ARGS__})

#endif  // TAVCTL_COMMAND_H_

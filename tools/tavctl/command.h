// tavctl's sub-commands. Each lives in a file of its own and registers itself with a
// TAVCTL_COMMAND line, so that adding a command touches no other file.
#ifndef TAVCTL_COMMAND_H_
#define TAVCTL_COMMAND_H_

#include <vector>

namespace tavctl {

struct Command {
  const char* name;     // first word on the command line, e.g. "tables"
  const char* usage;    // one line: arguments and what the command does
  int (*run)(const std::vector<const char*>& args);  // args after the name; returns the exit code
};

// Adds `command` to the table that main() dispatches on. Called from static initialisers.
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

}  // namespace tavctl

#define TAVCTL_CONCAT_INNER(a, b) a##b
#define TAVCTL_CONCAT(a, b) TAVCTL_CONCAT_INNER(a, b)
#define TAVCTL_COMMAND(name, usage, run) \
  static const bool TAVCTL_CONCAT(tavctl_registered_, __LINE__) = ::tavctl::RegisterCommand({name, usage, run})

#endif  // TAVCTL_COMMAND_H_

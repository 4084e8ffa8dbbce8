// tavctl: a command-line tool over the library for administrators and developers.
#include <cstdio>
#include <cstring>
#include <vector>

#include "command.h"

namespace tavctl {

static std::vector<Command>& CommandTable() {
  static std::vector<Command> table;
  return table;
}

bool RegisterCommand(const Command& command) {
  CommandTable().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return CommandTable(); }

static void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: tavctl COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& command : Commands()) std::fprintf(out, "  %-8s %s\n", command.name, command.usage);
}

}  // namespace tavctl

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
    tavctl::PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const tavctl::Command& command : tavctl::Commands()) {
    if (std::strcmp(command.name, argv[1]) == 0) {
      std::vector<const char*> args(argv + 2, argv + argc);
      return command.run(args);
    }
  }
  std::fprintf(stderr, "tavctl: unknown command '%s'\n", argv[1]);
  tavctl::PrintUsage(stderr);
  return 2;
}

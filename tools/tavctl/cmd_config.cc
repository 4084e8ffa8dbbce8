// tavctl config SUBCOMMAND STORE ...: the configurations of a store (see the config_*.cc files).
#include <cstdio>
#include <cstring>
#include <vector>

#include "config_command.h"

namespace tavctl {

namespace {

std::vector<Command>& ConfigCommandTable() {
  static std::vector<Command> table;
  return table;
}

void PrintConfigUsage() {
  std::fprintf(stderr, "usage: tavctl config SUBCOMMAND STORE ...\n");
  for (const Command& command : ConfigCommands()) std::fprintf(stderr, "  %-5s %s\n", command.name, command.usage);
}

int RunConfig(const std::vector<const char*>& args) {
  if (!args.empty()) {
    for (const Command& command : ConfigCommands()) {
      if (std::strcmp(command.name, args[0]) == 0) {
        const int code = command.run(std::vector<const char*>(args.begin() + 1, args.end()));
        if (code == 2) PrintConfigUsage();
        return code;
      }
    }
  }
  PrintConfigUsage();
  return 2;
}

}  // namespace

bool RegisterConfigCommand(const Command& command) {
  ConfigCommandTable().push_back(command);
  return true;
}

const std::vector<Command>& ConfigCommands() { return ConfigCommandTable(); }

}  // namespace tavctl

TAVCTL_COMMAND("config", "list|show|new|rm STORE ...: the configurations of a store", tavctl::RunConfig);

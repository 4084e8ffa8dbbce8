// The sub-commands of `tavctl config`. Each lives in a file of its own and registers itself with a
// TAVCTL_CONFIG_COMMAND line; cmd_config.cc dispatches on the word after "config".
#ifndef TAVCTL_CONFIG_COMMAND_H_
#define TAVCTL_CONFIG_COMMAND_H_

#include <vector>

#include "command.h"

namespace tavctl {

// Adds `command` (its name is the word after "config") to the sub-command table.
bool RegisterConfigCommand(const Command& command);
const std::vector<Command>& ConfigCommands();

}  // namespace tavctl

#define TAVCTL_CONFIG_COMMAND(name, usage, run)                       \
  static const bool TAVCTL_CONCAT(tavctl_config_registered_, __LINE__) = \
      ::tavctl::RegisterConfigCommand({name, usage, run})

#endif  // TAVCTL_CONFIG_COMMAND_H_

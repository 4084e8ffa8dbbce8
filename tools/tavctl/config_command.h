// The verbs of `tavctl config`, one file each (cmd_config_*.cc); cmd_config.cc dispatches on them.
#ifndef TAVCTL_CONFIG_COMMAND_H_
#define TAVCTL_CONFIG_COMMAND_H_

#include <vector>

namespace tavctl {

// Each takes the words after the verb and returns the exit code.
int RunConfigList(const std::vector<const char*>& args);
int RunConfigShow(const std::vector<const char*>& args);
int RunConfigNew(const std::vector<const char*>& args);
int RunConfigRemove(const std::vector<const char*>& args);
int RunConfigSet(const std::vector<const char*>& args);

}  // namespace tavctl

#endif  // TAVCTL_CONFIG_COMMAND_H_

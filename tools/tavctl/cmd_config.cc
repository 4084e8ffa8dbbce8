// tavctl config list|show|new|set|rm: the configurations of a store (see the cmd_config_*.cc files).
#include "command.h"
#include "config_command.h"
#include "verbs.h"

namespace tavctl {
namespace {

// Dispatches on the verb word through RunVerb, with a table that pairs each of the five verb words
// with its handler from the cmd_config_*.cc files.
int RunConfig(const std::vector<const char*>& args) {
  return RunVerb("config", args,
                 {{"list", RunConfigList},
                  {"show", RunConfigShow},
                  {"new", RunConfigNew},
                  {"set", RunConfigSet},
                  {"rm", RunConfigRemove}});
}

}  // namespace
}  // namespace tavctl

// Registers the command under the name config with a one-line summary, one usage line per verb
// with a short description of what it does, example invocations, and the function that runs it.
TAVCTL_COMMAND("config", "the configurations of a store: list, show, make, change, remove",
               "list [--store FILE] [--json]          Id, GUID, revision, date and name of each\n"
               "show [--store FILE] [--json] CONFIG   one configuration: fields, groups, items, policies\n"
               "new [--store FILE] NAME               a new configuration with its default groups\n"
               "set [--store FILE] CONFIG [--name NEW] [--active yes|no] [--roaming yes|no] [--local yes|no]\n"
               "rm [--store FILE] CONFIG              remove it with every row of its tree",
               "tavctl config new --store /srv/tav/DESKTOPS.TAV Sales\n"
               "tavctl config list --json\n"
               "tavctl config show Sales\n"
               "tavctl config set Sales --name 'Sales North' --active yes\n"
               "tavctl config rm 'Sales North'",
               tavctl::RunConfig);

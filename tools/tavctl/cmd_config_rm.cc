// tavctl config rm STORE ID|NAME: removes a configuration with its policies and every row of its
// tree.
#include <cstdio>
#include <vector>

#include "config_command.h"
#include "config_store.h"

namespace tavctl {
namespace {

int RunRemove(const std::vector<const char*>& args) {
  if (args.size() != 2) return 2;
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kWrite, &database)) return 1;
  const DWORD id = FindConfiguration(&database, args[1]);
  if (id == kUnassignedId) return 1;
  CConfigurationObj config;
  config.SetId(id);
  config.Remove(&database);
  if (database.GetLastError() != kZdbOk) {
    std::fprintf(stderr, "tavctl config rm: cannot remove the configuration %u: %s (status %u)\n", id,
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  std::printf("removed configuration %u\n", id);
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_CONFIG_COMMAND("rm", "STORE ID|NAME      remove a configuration and every row of its tree", tavctl::RunRemove);

// tavctl config new STORE NAME: a new configuration (a new GUID, its default groups Startup, Wrapup
// and Desktop) appended to the store, which is made when it is not there.
#include <cstdio>
#include <vector>

#include "config_command.h"
#include "config_store.h"
#include "tavobj/platform/component.h"

namespace tavctl {
namespace {

int RunNew(const std::vector<const char*>& args) {
  if (args.size() != 2 || args[1][0] == '\0') return 2;
  const char* name = args[1];
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kCreate, &database)) return 1;
  CConfigurationObj config;
  GUID owner = GUID_NULL;
  if (!config.IsUnique(&database, name, &owner)) {
    std::fprintf(stderr, "tavctl config new: the name '%s' is taken (by the configuration %s)\n", name,
                 GuidText(owner).c_str());
    return 1;
  }
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) {
    std::fprintf(stderr, "tavctl config new: cannot make a GUID\n");
    return 1;
  }
  config.SetName(name);
  config.SetZelOid(guid);
  config.Append(&database);  // makes the default groups first
  if (database.GetLastError() != kZdbOk || !config.IsValid()) {
    std::fprintf(stderr, "tavctl config new: cannot store '%s': %s (status %u)\n", name,
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  std::printf("configuration %u %s %s\n", config.GetId(), GuidText(guid).c_str(), name);
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_CONFIG_COMMAND("new", "STORE NAME         a new configuration with its default groups", tavctl::RunNew);

// tavctl config new NAME: a new configuration (a new GUID, its default groups Startup, Wrapup and
// Desktop) appended to the store, which is made when it is not there.
#include <cstdio>
#include <vector>

#include "command.h"
#include "config_command.h"
#include "config_store.h"
#include "options.h"
#include "tavobj/platform/component.h"

namespace tavctl {

int RunConfigNew(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("config", args.Error());
  if (args.Words().size() != 1 || args.Words()[0][0] == '\0') return UsageError("config", "config new takes one name");
  const char* name = args.Words()[0];
  CTavDatabase database;
  if (!OpenConfigStore("config", args.Store(), StoreAccess::kCreate, &database)) return kExitFailure;
  CConfigurationObj config;
  GUID owner = GUID_NULL;
  if (!config.IsUnique(&database, name, &owner)) {
    return Failure("config",
                   std::string("the name '") + name + "' is taken (by the configuration " + GuidText(owner) + ")");
  }
  GUID guid;
  if (FAILED(CoCreateGuid(&guid))) return Failure("config", "cannot make a GUID");
  config.SetName(name);
  config.SetZelOid(guid);
  config.Append(&database);  // makes the default groups first
  if (database.GetLastError() != kZdbOk || !config.IsValid()) {
    return Failure("config",
                   StoreFailureText(std::string("store '") + name + "' in", args.Store(), database.GetLastError()));
  }
  std::printf("configuration %u %s %s\n", config.GetId(), GuidText(guid).c_str(), name);
  return 0;
}

}  // namespace tavctl

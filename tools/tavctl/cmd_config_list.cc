// tavctl config list STORE: the stored configurations with their Id, GUID, revision, date and name.
#include <cstdio>
#include <vector>

#include "config_command.h"
#include "config_store.h"

namespace tavctl {
namespace {

int RunList(const std::vector<const char*>& args) {
  if (args.size() != 1) return 2;
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kRead, &database)) return 1;
  int count = 0;
  const bool read = ForEachConfiguration(&database, [&](CConfigurationObj& config) {
    if (count++ == 0) std::printf("%8s  %-38s  %8s  %-19s  %s\n", "Id", "GUID", "Revision", "Date", "Name");
    std::printf("%8u  %-38s  %8u  %-19s  %s\n", config.GetId(), GuidText(config.GetZelOid()).c_str(),
                config.GetRevision(), RevisionDateText(config.GetRevisionDate()).c_str(), config.GetName().c_str());
  });
  if (!read) return 1;
  std::printf("%d configuration%s\n", count, count == 1 ? "" : "s");
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_CONFIG_COMMAND("list", "STORE              the configurations: Id, GUID, revision, date, name", tavctl::RunList);

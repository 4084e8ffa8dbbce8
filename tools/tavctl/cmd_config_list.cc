// tavctl config list: the stored configurations with their Id, GUID, revision, date and name.
#include <cstdio>
#include <vector>

#include "command.h"
#include "config_command.h"
#include "config_store.h"
#include "json_view.h"
#include "options.h"

namespace tavctl {

int RunConfigList(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("config", args.Error());
  if (!args.Words().empty()) return UsageError("config", "config list takes no words");
  const bool json = args.Has(kJsonOption.name);
  CTavDatabase database;
  if (!OpenConfigStore("config", args.Store(), StoreAccess::kRead, &database)) return kExitFailure;
  // count is raised only in text mode, because the JSON branch returns before reaching it; the
  // first increment prints the column header once, above the first row.
  int count = 0;
  std::string error;
  const bool read = ForEachConfiguration(
      &database,
      [&](CConfigurationObj& config) {
        if (json) {
          PrintJsonLine(ConfigurationJson(config));
          return;
        }
        if (count++ == 0) std::printf("%8s  %-38s  %8s  %-19s  %s\n", "Id", "GUID", "Revision", "Date", "Name");
        std::printf("%8u  %-38s  %8u  %-19s  %s\n", config.GetId(), GuidText(config.GetZelOid()).c_str(),
                    config.GetRevision(), RevisionDateText(config.GetRevisionDate()).c_str(), config.GetName().c_str());
      },
      &error);
  // A failed walk ends in Failure, carrying the error text that ForEachConfiguration filled in.
  if (!read) return Failure("config", error);
  // The summary is printed only in text mode, so JSON output stays one object per line; it reads,
  // for example, "0 configurations", "1 configuration" or "3 configurations".
  if (!json) std::printf("%d configuration%s\n", count, count == 1 ? "" : "s");
  return 0;
}

}  // namespace tavctl

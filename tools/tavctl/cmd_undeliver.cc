// tavctl undeliver CONFIG [--dry-run]: removes what `tavctl deliver --xdg` last wrote for the
// configuration from the freedesktop application menu, and nothing else.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "delivery/xdg_menu.h"
#include "names.h"
#include "options.h"

namespace tavctl {
namespace {

// The store is opened for reading only, to find the configuration; UndeliverXdgMenu is then given
// just its name.
int Run(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kDryRunOption})) return UsageError("undeliver", args.Error());
  if (args.Words().size() != 1) return UsageError("undeliver", "undeliver takes one configuration");
  CTavDatabase database;
  Resolved resolved;
  // OpenAndResolve prints its own failure, so only the exit code is returned here.
  if (!OpenAndResolve("undeliver", args.Store(), args.Words()[0], kConfigurationKind, &database, &resolved)) {
    return kExitFailure;
  }
  CConfigurationObj* config = resolved.config.get();
  std::string error;
  // Each change that UndeliverXdgMenu passes to the callback is printed as one line; error is read
  // only when it returns false.
  const bool ok = delivery::UndeliverXdgMenu(
      config->GetName().str(), args.Has(kDryRunOption.name),
      [](const delivery::XdgChange& change) { std::printf("%s\n", delivery::DescribeXdgChange(change).c_str()); },
      &error);
  return ok ? 0 : Failure("undeliver", error);
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("undeliver", "remove what deliver --xdg last wrote for a configuration, and nothing else",
               "[--store FILE] CONFIG [--dry-run]", "tavctl undeliver Sales --dry-run\ntavctl undeliver Sales",
               tavctl::Run);

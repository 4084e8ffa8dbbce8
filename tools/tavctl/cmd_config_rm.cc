// tavctl config rm CONFIG: removes a configuration with its policies and every row of its tree.
// Finding and removing happen under one hold of the write lock.
#include <vector>

#include "command.h"
#include "config_command.h"
#include "edit_session.h"
#include "options.h"

namespace tavctl {

int RunConfigRemove(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("config", args.Error());
  if (args.Words().size() != 1) return UsageError("config", "config rm takes one configuration");
  return EditConfiguration(
      "config", args.Store(), args.Words()[0], kConfigurationKind,
      [](Resolved* resolved, EditResult* result) {
        const DWORD id = resolved->config->GetId();
        resolved->config->Remove(resolved->config->GetDb());
        result->text = "removed configuration " + std::to_string(id);
        return true;
      },
      Store::kDoneByEdit);
}

}  // namespace tavctl

// tavctl config show CONFIG: one configuration, restored whole: its Desktops fields, then its
// tree (groups and items with their Ids, items with their targets) and its policies. With --json:
// the configuration, then each group and item in tree order, then each policy, one per line.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "config_command.h"
#include "config_store.h"
#include "json_view.h"
#include "names.h"
#include "options.h"
#include "tavobj/item_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"
#include "tree_walk.h"

namespace tavctl {
namespace {

const char* YesNo(int flag) { return flag ? "yes" : "no"; }

// A node's Id, or "-" for one that has no row (a default group made by the restore).
std::string IdText(const CBrowsableObj* node) { return node->IsValid() ? std::to_string(node->GetId()) : "-"; }

void PrintNode(CNodeObj* node, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  std::printf("%s%s %s %s\n", indent.c_str(), KindWord(node), IdText(node).c_str(), node->GetName().c_str());
  CObList* targets = node->GetTargets();
  for (POSITION at = targets ? targets->GetHeadPosition() : nullptr; at;) {
    std::printf("%s  target %s\n", indent.c_str(), static_cast<CTargetObj*>(targets->GetNext(at))->GetName().c_str());
  }
}

void PrintPolicy(CPolicyObj* policy) {
  std::printf("  policy %u: %s\\%s value '%s' %s, %u bytes\n", policy->GetId(), CPolicyObj::RootKeyName(policy->m_Key),
              policy->m_SubKey.c_str(), policy->m_ValueName.c_str(), CPolicyObj::ValueTypeName(policy->m_ValueType),
              policy->GetValueSize());
}

}  // namespace

int RunConfigShow(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("config", args.Error());
  if (args.Words().size() != 1) return UsageError("config", "config show takes one configuration");
  const bool json = args.Has(kJsonOption.name);
  CTavDatabase database;
  if (!OpenConfigStore("config", args.Store(), StoreAccess::kRead, &database)) return kExitFailure;
  std::string error;
  const DWORD id = FindConfigurationId(&database, args.Words()[0], &error);
  if (id == kUnassignedId) return Failure("config", error);
  CConfigurationObj config;
  config.Restore(&database, id);
  if (!config.IsValid()) {
    return Failure("config", StoreFailureText("restore the configuration " + std::to_string(id) + " from", args.Store(),
                                              database.GetLastError()));
  }
  if (json) {
    PrintJsonLine(ConfigurationJson(config));
    WalkNodes(&config, [](CNodeObj* node, int) { PrintJsonLine(NodeJson(*node)); });
  } else {
    std::printf("configuration %u %s\n", config.GetId(), config.GetName().c_str());
    std::printf("  guid      %s\n", GuidText(config.GetZelOid()).c_str());
    std::printf("  revision  %u of %s\n", config.GetRevision(), RevisionDateText(config.GetRevisionDate()).c_str());
    std::printf("  active %s, roaming users %s, local data %s\n", YesNo(config.IsActive()), YesNo(config.IsRoaming()),
                YesNo(config.IsLocal()));
    WalkNodes(&config, [](CNodeObj* node, int depth) { PrintNode(node, depth + 1); });
  }
  CObList* policies = config.GetPolicies();
  for (POSITION position = policies->GetHeadPosition(); position;) {
    auto* policy = static_cast<CPolicyObj*>(policies->GetNext(position));
    json ? PrintJsonLine(PolicyJson(*policy)) : PrintPolicy(policy);
  }
  // A damaged tree is shown as far as it could be read, and said to be damaged.
  if (database.GetLastError() != kZdbOk) {
    return Failure("config", "the configuration " + std::to_string(id) +
                                 " is damaged: " + ZDBStatusText(database.GetLastError()) + " (status " +
                                 std::to_string(database.GetLastError()) + ")");
  }
  return 0;
}

}  // namespace tavctl

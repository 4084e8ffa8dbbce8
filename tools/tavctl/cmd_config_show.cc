// tavctl config show STORE ID|NAME: one configuration, restored whole: its Desktops fields, then its
// tree (groups and items with their Ids, items with their targets) and its policies.
#include <cstdio>
#include <string>
#include <vector>

#include "config_command.h"
#include "config_store.h"
#include "tavobj/item_obj.h"
#include "tavobj/policy_obj.h"
#include "tavobj/target_obj.h"

namespace tavctl {
namespace {

const char* YesNo(int flag) { return flag ? "yes" : "no"; }

// A node's Id, or "-" for one that has no row (a default group made by the restore).
std::string IdText(const CBrowsableObj* node) { return node->IsValid() ? std::to_string(node->GetId()) : "-"; }

void PrintNodes(CObList* nodes, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    auto* node = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    if (node->IsKindOf(RUNTIME_CLASS(CGroupObj))) {
      std::printf("%sgroup %s %s\n", indent.c_str(), IdText(node).c_str(), node->GetName().c_str());
      PrintNodes(node->GetNodes(), depth + 1);
      continue;
    }
    std::printf("%sitem %s %s\n", indent.c_str(), IdText(node).c_str(), node->GetName().c_str());
    CObList* targets = node->GetTargets();
    for (POSITION at = targets ? targets->GetHeadPosition() : nullptr; at;) {
      std::printf("%s  target %s\n", indent.c_str(), static_cast<CTargetObj*>(targets->GetNext(at))->GetName().c_str());
    }
  }
}

void PrintPolicies(CObList* policies) {
  for (POSITION position = policies->GetHeadPosition(); position;) {
    auto* policy = static_cast<CPolicyObj*>(policies->GetNext(position));
    std::printf("  policy %u: %s\\%s value '%s' %s, %u bytes\n", policy->GetId(),
                CPolicyObj::RootKeyName(policy->m_Key), policy->m_SubKey.c_str(), policy->m_ValueName.c_str(),
                CPolicyObj::ValueTypeName(policy->m_ValueType), policy->GetValueSize());
  }
}

int RunShow(const std::vector<const char*>& args) {
  if (args.size() != 2) return 2;
  CTavDatabase database;
  if (!OpenConfigStore(args[0], StoreAccess::kRead, &database)) return 1;
  const DWORD id = FindConfiguration(&database, args[1]);
  if (id == kUnassignedId) return 1;
  CConfigurationObj config;
  config.Restore(&database, id);
  if (!config.IsValid()) {
    std::fprintf(stderr, "tavctl config show: cannot restore the configuration %u: %s (status %u)\n", id,
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  std::printf("configuration %u %s\n", config.GetId(), config.GetName().c_str());
  std::printf("  guid      %s\n", GuidText(config.GetZelOid()).c_str());
  std::printf("  revision  %u of %s\n", config.GetRevision(), RevisionDateText(config.GetRevisionDate()).c_str());
  std::printf("  active %s, roaming users %s, local data %s\n", YesNo(config.IsActive()), YesNo(config.IsRoaming()),
              YesNo(config.IsLocal()));
  PrintNodes(config.GetNodes(), 1);
  PrintPolicies(config.GetPolicies());
  // A damaged tree is shown as far as it could be read, and said to be damaged.
  if (database.GetLastError() != kZdbOk) {
    std::fprintf(stderr, "tavctl config show: the configuration %u is damaged: %s (status %u)\n", id,
                 ZDBStatusText(database.GetLastError()), database.GetLastError());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tavctl

TAVCTL_CONFIG_COMMAND("show", "STORE ID|NAME      one configuration: fields, tree of groups and items, policies",
                      tavctl::RunShow);

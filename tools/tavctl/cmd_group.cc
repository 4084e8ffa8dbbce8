// tavctl group list|add|rm|rename|move: the groups of a configuration's tree. Changes are made to
// the whole configuration and saved under the store's write lock (edit_session.h).
#include <vector>

#include "command.h"
#include "edit_session.h"
#include "node_verbs.h"
#include "options.h"
#include "tavobj/group_obj.h"
#include "verbs.h"

namespace tavctl {
namespace {

// The new name is checked before the store is opened, so an unusable name fails without touching
// it.
int Add(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 2) return UsageError("group", "group add takes a configuration or group and a name");
  const char* name = args.Words()[1];
  std::string why;
  if (!IsUsableName(name, &why)) return UsageError("group", why);
  // kContainerKinds lets the first word name either a configuration or a group. The lambda appends
  // the new group at the end of that node, and reports its path and the node made in result.
  return EditConfiguration("group", args.Store(), args.Words()[0], kContainerKinds,
                           [&](Resolved* resolved, EditResult* result) {
                             auto* group = new CGroupObj(name, nullptr);
                             resolved->node->AddNode(group);
                             result->text = "added group " + PathOf(group);
                             result->made = group;
                             return true;
                           });
}

// The first word selects the verb. Only add is defined here; list, rm, rename and move are the
// shared node verbs, limited to groups by kGroupKind.
int Run(const std::vector<const char*>& args) {
  return RunVerb("group", args,
                 {{"list", [](const auto& words) { return ListNodesVerb("group", kGroupKind, words); }},
                  {"add", Add},
                  {"rm", [](const auto& words) { return RemoveNodeVerb("group", kGroupKind, words); }},
                  {"rename", [](const auto& words) { return RenameNodeVerb("group", kGroupKind, words); }},
                  {"move", [](const auto& words) { return MoveNodeVerb("group", kGroupKind, words); }}});
}

}  // namespace
}  // namespace tavctl

TAVCTL_COMMAND("group", "the groups of a configuration: list, add, remove, rename, move",
               "list [--store FILE] [--json] CONFIG|GROUP   every group below, in tree order\n"
               "add [--store FILE] CONFIG|GROUP NAME        a new group at the end of CONFIG or GROUP\n"
               "rm [--store FILE] GROUP [--recursive]       remove it (with what it holds: --recursive)\n"
               "rename [--store FILE] GROUP NAME\n"
               "move [--store FILE] GROUP CONFIG|GROUP      to the end of another group of its configuration",
               "tavctl group add Sales Office\n"
               "tavctl group add Sales/Office Tools\n"
               "tavctl group list --json Sales\n"
               "tavctl group move Sales/Office/Tools Sales\n"
               "tavctl group rm --recursive Sales/Tools",
               tavctl::Run);

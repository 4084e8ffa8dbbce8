// tavctl group list|add|rm|rename|move: the groups of a configuration's tree. Changes are made to
// the whole configuration and saved under the store's write lock (edit_session.h).
#include <cstdio>
#include <vector>

#include "command.h"
#include "config_store.h"
#include "edit_session.h"
#include "node_edit.h"
#include "options.h"
#include "tavobj/group_obj.h"
#include "verbs.h"

namespace tavctl {
namespace {

constexpr Option kRecursiveOption{"--recursive", false};

int List(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 1) return UsageError("group", "group list takes one configuration or group");
  CTavDatabase database;
  if (!OpenConfigStore("group", args.Store(), StoreAccess::kRead, &database)) return kExitFailure;
  Resolved resolved;
  std::string error;
  if (!ResolvePath(&database, args.Words()[0], kContainerKinds, &resolved, &error)) return Failure("group", error);
  ListNodes(resolved.node, kGroupKind, args.Has(kJsonOption.name));
  return 0;
}

int Add(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 2) return UsageError("group", "group add takes a configuration or group and a name");
  const char* name = args.Words()[1];
  std::string why;
  if (!IsUsableName(name, &why)) return UsageError("group", why);
  return EditConfiguration("group", args.Store(), args.Words()[0], kContainerKinds,
                           [&](Resolved* resolved, EditResult* result) {
                             auto* group = new CGroupObj(name, nullptr);
                             resolved->node->AddNode(group);
                             result->text = "added group " + PathOf(group);
                             result->made = group;
                             return true;
                           });
}

int Remove(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kRecursiveOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 1) return UsageError("group", "group rm takes one group");
  const bool recursive = args.Has(kRecursiveOption.name);
  return EditConfiguration("group", args.Store(), args.Words()[0], kGroupKind,
                           [&](Resolved* resolved, EditResult* result) {
                             return RemoveNode(resolved->node, recursive, &result->text);
                           });
}

int Rename(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 2) return UsageError("group", "group rename takes a group and its new name");
  const char* name = args.Words()[1];
  return EditConfiguration("group", args.Store(), args.Words()[0], kGroupKind,
                           [&](Resolved* resolved, EditResult* result) {
                             return RenameNode(resolved->node, name, &result->text);
                           });
}

int Move(const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError("group", args.Error());
  if (args.Words().size() != 2) return UsageError("group", "group move takes a group and where it goes");
  const char* to = args.Words()[1];
  return EditConfiguration("group", args.Store(), args.Words()[0], kGroupKind,
                           [&](Resolved* resolved, EditResult* result) {
                             CNodeObj* parent = ResolveWithin(resolved->config.get(), to, kContainerKinds, &result->text);
                             return parent && MoveNode(resolved->node, parent, &result->text);
                           });
}

int Run(const std::vector<const char*>& args) {
  return RunVerb("group", args,
                 {{"list", List}, {"add", Add}, {"rm", Remove}, {"rename", Rename}, {"move", Move}});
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

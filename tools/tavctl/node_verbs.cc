#include "node_verbs.h"

#include <cstdio>
#include <cstring>

#include "command.h"
#include "config_store.h"
#include "edit_session.h"
#include "json_view.h"
#include "options.h"
#include "tavobj/group_obj.h"
#include "tree_walk.h"

namespace tavctl {

namespace {

constexpr Option kRecursiveOption{"--recursive", false};

// "group 12 Sales/Office"
std::string Named(const CNodeObj* node) {
  return std::string(KindWord(node)) + " " + std::to_string(node->GetId()) + " " + PathOf(node);
}

// Takes `node` out of its parent's list of nodes (the node is then owned by the caller).
void Detach(CNodeObj* node) {
  CObList* siblings = node->GetParent()->GetNodes();
  siblings->RemoveAt(siblings->Find(node));
}

bool Move(CNodeObj* node, CNodeObj* parent, std::string* text) {
  if (!node->IsDraggable()) {
    *text = "the default group " + PathOf(node) + " stays where it is";
    return false;
  }
  for (const CBrowsableObj* up = parent; up; up = up->GetParent()) {
    if (up == node) {
      *text = "cannot move " + PathOf(node) + " into itself or below itself";
      return false;
    }
  }
  Detach(node);
  node->SetOrdinal(kUnassignedOrdinal);  // the end of its new list
  parent->AddNode(node);
  *text = "moved " + Named(node);
  return true;
}

}  // namespace

bool RemoveNode(CNodeObj* node, bool recursive, std::string* text) {
  if (!node->IsDeleteable()) {
    *text = "the default group " + PathOf(node) + " cannot be removed";
    return false;
  }
  CObList* below = node->GetNodes();
  if (below && !below->IsEmpty() && !recursive) {
    *text = PathOf(node) + " is not empty; remove what it holds first, or give --recursive";
    return false;
  }
  *text = "removed " + Named(node);
  Detach(node);
  delete node;
  return true;
}

bool RenameNode(CNodeObj* node, const char* name, std::string* text) {
  if (!node->IsNameEditable()) {
    *text = "the default group " + PathOf(node) + " keeps its name";
    return false;
  }
  if (!IsUsableName(name, text)) return false;
  const std::string before = Named(node);
  node->SetName(name);
  *text = "renamed " + before + " to " + name;
  return true;
}

bool IsUsableName(const char* name, std::string* why) {
  if (!*name) {
    *why = "a group or an item needs a name";
    return false;
  }
  if (std::strchr(name, '/')) {
    *why = std::string("the name '") + name + "' holds '/', which separates the steps of a path";
    return false;
  }
  return true;
}

int ListNodesVerb(const char* command, unsigned kind, const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption, kJsonOption})) return UsageError(command, args.Error());
  if (args.Words().size() != 1) return UsageError(command, "list takes one configuration or group");
  const bool json = args.Has(kJsonOption.name);
  CTavDatabase database;
  Resolved resolved;
  if (!OpenAndResolve(command, args.Store(), args.Words()[0], kContainerKinds, &database, &resolved)) {
    return kExitFailure;
  }
  WalkNodes(resolved.node, [&](CNodeObj* node, int) {
    if (!(kind & (node->IsKindOf(RUNTIME_CLASS(CGroupObj)) ? kGroupKind : kItemKind))) return;
    if (json) {
      PrintJsonLine(NodeJson(*node));
    } else {
      std::printf("%8u  %s\n", node->GetId(), PathOf(node).c_str());
    }
  });
  return 0;
}

int RemoveNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& raw) {
  Arguments args;
  const bool parsed =
      kind == kGroupKind ? args.Parse(raw, {kStoreOption, kRecursiveOption}) : args.Parse(raw, {kStoreOption});
  if (!parsed) return UsageError(command, args.Error());
  if (args.Words().size() != 1) return UsageError(command, "rm takes one thing to remove");
  const bool recursive = args.Has(kRecursiveOption.name);
  return EditConfiguration(command, args.Store(), args.Words()[0], kind, [&](Resolved* resolved, EditResult* result) {
    return RemoveNode(resolved->node, recursive, &result->text);
  });
}

int RenameNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError(command, args.Error());
  if (args.Words().size() != 2) return UsageError(command, "rename takes what to rename and its new name");
  const char* name = args.Words()[1];
  return EditConfiguration(command, args.Store(), args.Words()[0], kind, [&](Resolved* resolved, EditResult* result) {
    return RenameNode(resolved->node, name, &result->text);
  });
}

int MoveNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& raw) {
  Arguments args;
  if (!args.Parse(raw, {kStoreOption})) return UsageError(command, args.Error());
  if (args.Words().size() != 2) return UsageError(command, "move takes what to move and where it goes");
  const char* to = args.Words()[1];
  return EditConfiguration(command, args.Store(), args.Words()[0], kind, [&](Resolved* resolved, EditResult* result) {
    CNodeObj* parent = ResolveWithin(resolved->config.get(), to, kContainerKinds, &result->text);
    return parent && Move(resolved->node, parent, &result->text);
  });
}

}  // namespace tavctl

#include "node_edit.h"

#include <cstdio>
#include <cstring>

#include "json_view.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tree_walk.h"

namespace tavctl {

namespace {

std::string Named(const CNodeObj* node) {
  return std::string(KindWord(node)) + " " + std::to_string(node->GetId()) + " " + PathOf(node);
}

// Takes `node` out of its parent's list of nodes (the node is then owned by the caller).
void Detach(CNodeObj* node) {
  CObList* siblings = node->GetParent()->GetNodes();
  siblings->RemoveAt(siblings->Find(node));
}

}  // namespace

void ListNodes(CNodeObj* top, unsigned kinds, bool json) {
  WalkNodes(top, [&](CNodeObj* node, int) {
    const bool group = node->IsKindOf(RUNTIME_CLASS(CGroupObj));
    if (!(kinds & (group ? kGroupKind : kItemKind))) return;
    if (json) {
      PrintJsonLine(NodeJson(*node));
    } else {
      std::printf("%8u  %s\n", node->GetId(), PathOf(node).c_str());
    }
  });
}

bool IsUsableName(const char* name, std::string* text) {
  if (!*name) {
    *text = "a group or an item needs a name";
    return false;
  }
  if (std::strchr(name, '/')) {
    *text = std::string("the name '") + name + "' holds '/', which separates the steps of a path";
    return false;
  }
  return true;
}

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
  const std::string before = PathOf(node);
  node->SetName(name);
  *text = "renamed " + std::string(KindWord(node)) + " " + std::to_string(node->GetId()) + " " + before + " to " + name;
  return true;
}

bool MoveNode(CNodeObj* node, CNodeObj* parent, std::string* text) {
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
  *text = "moved " + std::string(KindWord(node)) + " " + std::to_string(node->GetId()) + " to " + PathOf(node);
  return true;
}

}  // namespace tavctl

#include "serve/node_order.h"

#include <algorithm>

namespace tavctl::serve {

std::vector<CNodeObj*> ChildrenInOrder(CNodeObj* node) {
  std::vector<CNodeObj*> children;
  CObList* nodes = node->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    children.push_back(static_cast<CNodeObj*>(nodes->GetNext(position)));
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const CNodeObj* a, const CNodeObj* b) { return a->GetOrdinal() < b->GetOrdinal(); });
  return children;
}

void SortByOrdinal(CNodeObj* node) {
  CObList* nodes = node->GetNodes();
  if (!nodes || nodes->IsEmpty()) return;
  const std::vector<CNodeObj*> children = ChildrenInOrder(node);
  nodes->RemoveAll();  // the list only points to its children: nothing is deleted
  for (CNodeObj* child : children) {
    nodes->AddTail(child);
    SortByOrdinal(child);
  }
}

bool MoveToPosition(CNodeObj* node, int position, std::string* text) {
  CBrowsableObj* parent = node->GetParent();
  if (!parent || !parent->GetNodes()) {
    *text = "the configuration itself has no place to move to";
    return false;
  }
  std::vector<CNodeObj*> siblings = ChildrenInOrder(static_cast<CNodeObj*>(parent));
  if (position < 0 || position >= static_cast<int>(siblings.size())) {
    *text = "place " + std::to_string(position) + " is outside 0 to " + std::to_string(siblings.size() - 1);
    return false;
  }
  std::vector<WORD> ordinals;
  for (const CNodeObj* sibling : siblings) ordinals.push_back(sibling->GetOrdinal());
  const bool distinct = std::adjacent_find(ordinals.begin(), ordinals.end()) == ordinals.end();
  siblings.erase(std::find(siblings.begin(), siblings.end(), node));
  siblings.insert(siblings.begin() + position, node);
  for (size_t n = 0; n < siblings.size(); ++n) {
    siblings[n]->SetOrdinal(distinct ? ordinals[n] : static_cast<WORD>(n));
  }
  *text = "moved " + node->GetName().str() + " to place " + std::to_string(position);
  return true;
}

}  // namespace tavctl::serve

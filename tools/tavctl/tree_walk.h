// Walking the groups and items of a configuration in tree order.
#ifndef TAVCTL_TREE_WALK_H_
#define TAVCTL_TREE_WALK_H_

#include <functional>

#include "tavobj/browsable_obj.h"
#include "tavobj/node_obj.h"

namespace tavctl {

// Calls `visit` with each group and item below `top`, depth first, each before what it holds, in
// the order of the lists; `depth` is 0 for the nodes directly below `top`.
inline void WalkNodes(CBrowsableObj* top, const std::function<void(CNodeObj* node, int depth)>& visit, int depth = 0) {
  CObList* nodes = top->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    auto* node = static_cast<CNodeObj*>(nodes->GetNext(position));
    visit(node, depth);
    WalkNodes(node, visit, depth + 1);
  }
}

}  // namespace tavctl

#endif  // TAVCTL_TREE_WALK_H_

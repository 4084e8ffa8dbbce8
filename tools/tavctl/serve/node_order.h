// The order of a group's children as the console shows and changes it: the order of their
// ordinals (children restored from the store come in the order their rows were written).
#ifndef TAVCTL_SERVE_NODE_ORDER_H_
#define TAVCTL_SERVE_NODE_ORDER_H_

#include <string>
#include <vector>

#include "tavobj/node_obj.h"

namespace tavctl::serve {

// The children of `node` in ordinal order (equal ordinals keep their list order); empty for a node
// without children.
std::vector<CNodeObj*> ChildrenInOrder(CNodeObj* node);

// Puts the children of `node` and of every group below it in ordinal order in their lists, so that
// the tree and list fills show that order.
void SortByOrdinal(CNodeObj* node);

// Moves `node` to place `position` (0 first) among its siblings in ordinal order. The siblings keep
// the ordinals they have, handed out again in the new order, so that only the nodes between the old
// and the new place change; siblings that shared an ordinal are numbered 0, 1, 2... afresh. False
// with *text when the node has no parent or the place is out of range.
bool MoveToPosition(CNodeObj* node, int position, std::string* text);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_NODE_ORDER_H_

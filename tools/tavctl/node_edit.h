// The changes to a configuration's tree that `tavctl group` and `tavctl item` share: listing,
// removing, renaming and moving a group or an item in memory (the caller saves the configuration
// whole, see edit_session.h). Each returns true with *text saying what it did, or false with *text
// saying why it refused; a refusal changes nothing.
#ifndef TAVCTL_NODE_EDIT_H_
#define TAVCTL_NODE_EDIT_H_

#include <string>

#include "names.h"
#include "tavobj/node_obj.h"

namespace tavctl {

// Prints the groups (`kinds` kGroupKind) or items (kItemKind) below `top`, in tree order: as JSON
// lines, or one "Id  path" line each.
void ListNodes(CNodeObj* top, unsigned kinds, bool json);

// Removes `node` from its parent and deletes it. A default group is never removed; a group that
// holds groups or items only with `recursive`.
bool RemoveNode(CNodeObj* node, bool recursive, std::string* text);

// Gives `node` the name `name`. Default groups keep their names; a name holding "/" is refused
// (paths could not reach it), as is an empty one.
bool RenameNode(CNodeObj* node, const char* name, std::string* text);

// Moves `node` to the end of the nodes of `parent` (a group or the configuration of the same
// tree). A default group stays where it is; a group cannot move into itself or below itself.
bool MoveNode(CNodeObj* node, CNodeObj* parent, std::string* text);

// Refuses a name that a path could not reach or that is empty; true when `name` is usable.
bool IsUsableName(const char* name, std::string* text);

}  // namespace tavctl

#endif  // TAVCTL_NODE_EDIT_H_

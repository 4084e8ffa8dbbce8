// The verbs that `tavctl group` and `tavctl item` share: list, rm, rename and move, over the groups
// (`kind` kGroupKind) or the items (kItemKind) of a configuration. `command` is the command's name
// for its messages; `args` are the words after the verb. Each returns the exit code. Changes are
// saved whole under the write lock (edit_session.h); a refused change leaves the store as it was.
#ifndef TAVCTL_NODE_VERBS_H_
#define TAVCTL_NODE_VERBS_H_

#include <string>
#include <vector>

#include "tavobj/node_obj.h"

namespace tavctl {

// list [--json] CONFIG|GROUP: every group or item below, in tree order.
int ListNodesVerb(const char* command, unsigned kind, const std::vector<const char*>& args);
// rm NODE: a default group is never removed; a group that holds anything only with --recursive.
int RemoveNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& args);
// rename NODE NAME: default groups keep their names.
int RenameNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& args);
// move NODE CONFIG|GROUP: to the end of another group of the same configuration. A default group
// stays where it is; a group cannot move into itself or below itself.
int MoveNodeVerb(const char* command, unsigned kind, const std::vector<const char*>& args);

// The changes themselves, in memory (the caller saves the configuration): true with *text saying
// what was done, or false with *text saying why not, nothing changed. RemoveNode deletes `node`
// (never a default group; one that holds anything only with `recursive`); RenameNode gives it
// `name` (default groups keep theirs). The web console makes these changes too.
bool RemoveNode(CNodeObj* node, bool recursive, std::string* text);
bool RenameNode(CNodeObj* node, const char* name, std::string* text);

// True when a group or an item may be called `name`; else false and *why (empty, or holding "/",
// which separates the steps of a path).
bool IsUsableName(const char* name, std::string* why);

}  // namespace tavctl

#endif  // TAVCTL_NODE_VERBS_H_

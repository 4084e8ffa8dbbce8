/*
 * Rebuilds the library's configuration operations over plain rows, each public operation inside
 * one BeginRead or BeginWrite ended by Commit. Restore reads the tree top-down by ParentId. Append
 * walks it in preorder, giving Ids from a NewIds counter. Save matches stored children to
 * in-memory ones by Id, updating matches, removing the stored rows with no match and appending the
 * rest. Remove deletes the tree recursively, then sweeps the Nodes rows left under the
 * configuration's Id.
 */
#include "config_rows.h"

#include <ctime>
#include <unordered_map>

namespace bench {

namespace {

// The revision date as the library stamps it: year from 1900, month, day, hour, minute, second.
void StampDate(BYTE date[8]) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year already counts from 1900 and is stored as it is; tm_mon is 0-based, hence the +1. The
  // last two bytes stay 0.
  localtime_r(&now, &local);
  const int fields[8] = {local.tm_year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min,  local.tm_sec,      0,             0};
  for (int i = 0; i < 8; ++i) date[i] = static_cast<BYTE>(fields[i]);
}

void RestoreItemRows(ConfigRowStore& rows, RawNode* item) {
  const DWORD id = item->node.id;
  // The count is discarded; the lookup is there to match the library's reads.
  rows.CountRights(id);
  rows.ReadItem(id, &item->item);
  std::vector<DWORD> target_ids;
  rows.ReadLinks(id, &target_ids);
  for (DWORD target_id : target_ids) {
    TargetRow target;
    // A Links row whose target cannot be read is dropped.
    if (rows.ReadTarget(target_id, &target)) item->targets.push_back(std::move(target));
  }
}

void RestoreGroupRows(ConfigRowStore& rows, RawNode* group) {
  const DWORD id = group->node.id;
  rows.CountRights(id);
  rows.ReadGroup(id, &group->group);
  std::vector<NodeRow> stored;
  rows.ReadChildren(id, &stored);
  group->children.reserve(stored.size());
  for (NodeRow& row : stored) {
    RawNode& child = group->children.emplace_back();
    child.node = std::move(row);
    if (child.IsGroup()) {
      RestoreGroupRows(rows, &child);
    } else {
      RestoreItemRows(rows, &child);
    }
  }
}

// New Ids follow the largest stored one, which is asked for when the first new row needs it.
struct NewIds {
  bool known = false;
  DWORD last = 0;

  DWORD Next(ConfigRowStore& rows) {
    // LastNodeId is asked once per operation; with 4200 stored, the Ids handed out are 4201, 4202,
    // and so on.
    if (!known) last = rows.LastNodeId();
    known = true;
    return ++last;
  }
};

void AppendNodeRows(ConfigRowStore& rows, RawNode& node, DWORD config_id, DWORD parent_id, NewIds* ids) {
  const DWORD id = ids->Next(rows);
  node.node.id = id;
  // config_id 0 marks the root: it takes its own new Id as its ConfigId and passes it down. A root
  // given 101 makes its first group 102, with ConfigId 101 and ParentId 101.
  node.node.config_id = config_id ? config_id : id;
  node.node.parent_id = parent_id;
  rows.InsertNode(node.node);
  if (node.IsGroup()) {
    node.group.id = id;
    rows.InsertGroup(node.group);
    for (RawNode& child : node.children) AppendNodeRows(rows, child, node.node.config_id, id, ids);
    return;
  }
  node.item.id = id;
  rows.InsertItem(node.item);
  for (const TargetRow& target : node.targets) rows.InsertLink(id, target.id);
}

void RemoveNodeRows(ConfigRowStore& rows, DWORD id, WORD type) {
  rows.DeleteNode(id);
  rows.DeleteRights(id);
  // Type 0 is a group. A group's children are still found by ParentId after its own rows are gone.
  if (type != 0) {
    rows.DeleteItem(id);
    rows.DeleteLinks(id);
    return;
  }
  rows.DeleteGroup(id);
  std::vector<NodeRow> stored;
  rows.ReadChildren(id, &stored);
  for (const NodeRow& child : stored) RemoveNodeRows(rows, child.id, child.type);
}

void SaveItemRows(ConfigRowStore& rows, const RawNode& item) {
  const DWORD id = item.node.id;
  rows.UpdateItem(item.item);
  rows.UpdateNode(item.node);
  rows.CountRights(id);
  std::vector<DWORD> stored;
  rows.ReadLinks(id, &stored);
  std::vector<bool> linked(item.targets.size(), false);
  // Each stored link claims at most one unclaimed in-memory target. With stored [7, 7, 9] and
  // memory [7, 8], the first 7 is kept, DeleteLink is called for the second 7 and for 9, and 8 is
  // inserted.
  for (DWORD target_id : stored) {
    bool kept = false;
    for (size_t i = 0; i < item.targets.size() && !kept; ++i) {
      if (!linked[i] && item.targets[i].id == target_id) linked[i] = kept = true;
    }
    if (!kept) rows.DeleteLink(id, target_id);
  }
  for (size_t i = 0; i < item.targets.size(); ++i) {
    if (!linked[i]) rows.InsertLink(id, item.targets[i].id);
  }
}

void SaveGroupRows(ConfigRowStore& rows, RawNode& group, NewIds* ids) {
  const DWORD id = group.node.id;
  rows.UpdateGroup(group.group);
  rows.UpdateNode(group.node);
  rows.CountRights(id);
  std::vector<NodeRow> stored;
  rows.ReadChildren(id, &stored);
  std::unordered_map<DWORD, RawNode*> in_memory;
  for (RawNode& child : group.children) {
    // Children with Id 0 have never been stored and are left out of the match.
    if (child.node.id != 0) in_memory.emplace(child.node.id, &child);
  }
  for (const NodeRow& row : stored) {
    auto found = in_memory.find(row.id);
    if (found == in_memory.end()) {
      RemoveNodeRows(rows, row.id, row.type);  // deleted in memory
      continue;
    }
    if (found->second->IsGroup()) {
      SaveGroupRows(rows, *found->second, ids);
    } else {
      SaveItemRows(rows, *found->second);
    }
    in_memory.erase(found);
  }
  for (RawNode& child : group.children) {
    // Either never stored, or holding an Id that is not stored under this group; both are appended
    // with new Ids and take this group's ConfigId.
    if (child.node.id == 0 || in_memory.count(child.node.id)) {
      AppendNodeRows(rows, child, group.node.config_id, id, ids);
    }
  }
}

}  // namespace

bool RestoreRaw(ConfigRowStore& rows, DWORD id, RawConfiguration* config) {
  rows.BeginRead();
  // Both the Desktops row and the root's Nodes row must exist; Commit ends the snapshot either
  // way.
  const bool found = rows.ReadDesktop(id, &config->desktop) && rows.ReadNode(id, &config->root.node);
  if (found) {
    RestoreGroupRows(rows, &config->root);
    rows.CountPolicies(id);
  }
  rows.Commit();
  return found;
}

void SaveRaw(ConfigRowStore& rows, RawConfiguration& config) {
  rows.BeginWrite();
  // Revision and date change in memory too, so repeated saves of one object keep raising the
  // revision.
  ++config.desktop.revision;
  StampDate(config.desktop.date);
  rows.UpdateDesktop(config.desktop);
  NewIds ids;
  SaveGroupRows(rows, config.root, &ids);
  rows.CountPolicies(config.desktop.id);
  rows.Commit();
}

void AppendRaw(ConfigRowStore& rows, RawConfiguration& config) {
  rows.BeginWrite();
  NewIds ids;
  AppendNodeRows(rows, config.root, 0, 0, &ids);
  // The Desktops row is keyed by the root's Id and is inserted only after the whole tree has Ids.
  config.desktop.id = config.root.node.id;
  config.desktop.revision = 1;
  StampDate(config.desktop.date);
  rows.InsertDesktop(config.desktop);
  rows.Commit();
}

void RemoveRaw(ConfigRowStore& rows, DWORD id) {
  rows.BeginWrite();
  rows.DeleteDesktop(id);
  rows.DeletePolicies(id);
  RemoveNodeRows(rows, id, 0);
  // Sweeps the Nodes rows with this ConfigId that the walk did not reach.
  rows.DeleteNodesOfConfig(id);
  rows.Commit();
}

int CountItems(const RawNode& node) {
  int items = 0;
  // The node passed in is not counted; nested groups are walked.
  for (const RawNode& child : node.children) items += child.IsGroup() ? CountItems(child) : 1;
  return items;
}

}  // namespace bench

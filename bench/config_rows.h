// The baseline of the whole-configuration benchmarks: a configuration kept as plain rows and
// restored, saved, appended and removed by hand, with the same reads and writes of the same rows
// as the library's operations, through a ConfigRowStore that a raw client implements with prepared
// statements (raw SQLite in sqlite_config_rows.h; a raw server client implements the same
// interface).
//
// The walks mirror the library's: a configuration is its Desktops row, its own Nodes and Groups
// rows and a tree below them (children found through ParentId, in stored order); every node has its
// Rights rows looked up, every group its Groups row, every item its Items row, its Links rows and
// the Targets rows they name; the configuration's Policies rows are looked up. What a hand-written
// client would skip, it skips: children are read whole from the ParentId query (no second read by
// Id), rows are rewritten and deleted by key without reading them first.
#ifndef TAVOBJ_BENCH_CONFIG_ROWS_H_
#define TAVOBJ_BENCH_CONFIG_ROWS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tavobj/platform/types.h"

namespace bench {

// The columns of one row of each table, in the order of the store's schema.
struct DesktopRow {
  GUID guid{};
  DWORD id = 0;
  std::string name;
  WORD active = 0, roaming = 1, local = 1;
  DWORD revision = 0;
  DWORD hash = 0;
  BYTE date[8] = {};
};

struct NodeRow {
  DWORD config_id = 0;
  DWORD id = 0;
  DWORD parent_id = 0;
  WORD ordinal = 0;
  WORD type = 0;  // 0 a group, anything else an item
  std::string name, description;
  DWORD show_mode = 0;
  DWORD network_mask = 0;
  std::string icon_path;
  WORD icon_index = 0;
  DWORD hot_key = 0;
  std::string help_text;
};

struct GroupRow {
  DWORD id = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0, z_order = 0;
  DWORD platform_mask = 0xFFFFFFFF;
};

struct ItemRow {
  DWORD id = 0;
  DWORD app_id = 0;
  std::string arguments;
  WORD prompt_for_args = 0;
  std::string startup_folder;
  WORD meter = 0, load_leveling = 0;
};

struct TargetRow {
  DWORD id = 0;
  std::string command_line;
  DWORD hash = 0;
  WORD ordinal = 0;
  DWORD platform = 0, machine = 0;
  std::string version;
  DWORD byte_count = 0;
};

// The statements of the baseline. Every failure aborts the run: a baseline that cannot do its work
// measures nothing.
class ConfigRowStore {
 public:
  virtual ~ConfigRowStore() = default;

  // A read snapshot or a write transaction; Commit ends either.
  virtual void BeginRead() = 0;
  virtual void BeginWrite() = 0;
  virtual void Commit() = 0;
  // The largest Id of the Nodes rows, 0 for none; new rows take the Ids after it.
  virtual DWORD LastNodeId() = 0;

  virtual bool ReadDesktop(DWORD id, DesktopRow* row) = 0;
  virtual void InsertDesktop(const DesktopRow& row) = 0;
  virtual void UpdateDesktop(const DesktopRow& row) = 0;
  virtual void DeleteDesktop(DWORD id) = 0;

  virtual bool ReadNode(DWORD id, NodeRow* row) = 0;
  // The Nodes rows whose ParentId is `parent`, in stored order.
  virtual void ReadChildren(DWORD parent, std::vector<NodeRow>* rows) = 0;
  virtual void InsertNode(const NodeRow& row) = 0;
  virtual void UpdateNode(const NodeRow& row) = 0;
  virtual void DeleteNode(DWORD id) = 0;
  // Deletes the Nodes rows whose ConfigId is `config` (what a removal left outside the tree).
  virtual void DeleteNodesOfConfig(DWORD config) = 0;

  virtual bool ReadGroup(DWORD id, GroupRow* row) = 0;
  virtual void InsertGroup(const GroupRow& row) = 0;
  virtual void UpdateGroup(const GroupRow& row) = 0;
  virtual void DeleteGroup(DWORD id) = 0;

  virtual bool ReadItem(DWORD id, ItemRow* row) = 0;
  virtual void InsertItem(const ItemRow& row) = 0;
  virtual void UpdateItem(const ItemRow& row) = 0;
  virtual void DeleteItem(DWORD id) = 0;

  // Links rows of items (Type 0): the TargetIds of `owner`'s rows in stored order.
  virtual void ReadLinks(DWORD owner, std::vector<DWORD>* targets) = 0;
  virtual void InsertLink(DWORD owner, DWORD target) = 0;
  virtual void DeleteLink(DWORD owner, DWORD target) = 0;
  virtual void DeleteLinks(DWORD owner) = 0;

  virtual bool ReadTarget(DWORD id, TargetRow* row) = 0;
  virtual void InsertTarget(const TargetRow& row) = 0;

  // Rights rows of a node and Policies rows of a configuration: how many there are, and their
  // deletion.
  virtual int CountRights(DWORD owner) = 0;
  virtual void DeleteRights(DWORD owner) = 0;
  virtual int CountPolicies(DWORD config) = 0;
  virtual void DeletePolicies(DWORD config) = 0;
};

// A node of a configuration's tree as rows: the group part for a group, the item part and its
// targets for an item.
struct RawNode {
  NodeRow node;
  GroupRow group;
  ItemRow item;
  std::vector<TargetRow> targets;
  std::vector<RawNode> children;

  bool IsGroup() const { return node.type == 0; }
};

struct RawConfiguration {
  DesktopRow desktop;
  RawNode root;  // the configuration's own Nodes and Groups rows, and its tree
};

// The four operations, each in one transaction. Restore fills a fresh configuration (false when
// `id` is not stored); Save raises the revision and brings the stored rows in step with `config`
// (rows rewritten, rows of nodes no longer in memory deleted, new nodes appended); Append stores
// `config` as new rows, giving every node an Id; Remove deletes the configuration with every row
// of its tree.
bool RestoreRaw(ConfigRowStore& rows, DWORD id, RawConfiguration* config);
void SaveRaw(ConfigRowStore& rows, RawConfiguration& config);
void AppendRaw(ConfigRowStore& rows, RawConfiguration& config);
void RemoveRaw(ConfigRowStore& rows, DWORD id);

// The number of items in the tree below `node`.
int CountItems(const RawNode& node);

}  // namespace bench

#endif  // TAVOBJ_BENCH_CONFIG_ROWS_H_

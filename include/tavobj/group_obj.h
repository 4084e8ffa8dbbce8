// CGroupObj: a program group, a node that holds other nodes (groups and items) in order.
//
// A group is two rows with one Id: its Nodes row (the node part, type 0) and its Groups row (the
// window placement and the platform mask). Its children are the Nodes rows whose ParentId is the
// group's Id; their Type says which class restores them (0 a group, any other value an item). The
// group owns its children, and its persistence operations walk the whole subtree below it. A
// configuration is a group and reuses all of this. Callers read and write the members directly.
//
// Failures: the operations return nothing. Each starts by clearing the database's last error, so
// that afterwards GetLastError() tells whether it met an engine error (a failed read, write or
// delete) or a damaged store (kZdbDamaged: a ParentId cycle, a tree deeper than kMaxTreeDepth). An
// engine error stops the operation where it met it; what was already written stays written, and
// nothing is ever written twice. Restore passes over the rows of a damaged tree that would make it
// loop or go deeper than the bound, reads everything else, and then reports kZdbDamaged.
#ifndef TAVOBJ_GROUP_OBJ_H_
#define TAVOBJ_GROUP_OBJ_H_

#include <vector>

#include "tavobj/node_obj.h"

class CGroupObj : public CNodeObj {
  DECLARE_SERIAL(CGroupObj)

 public:
  static const char s_szGroups[];        // "Groups", the table
  static const char s_szLeft[];          // "Left"
  static const char s_szTop[];           // "Top"
  static const char s_szRight[];         // "Right"
  static const char s_szBottom[];        // "Bottom"
  static const char s_szZOrder[];        // "ZOrder"
  static const char s_szPlatformMask[];  // "PlatformMask"

  // Levels of groups that a walk over stored rows follows below the group it starts from; a store
  // whose tree is deeper is taken as damaged.
  static constexpr int kMaxTreeDepth = 256;

  CGroupObj();
  CGroupObj(const char* name, CBrowsableObj* parent);
  // The node part (with its recipients), the group members, and a copy of every child in list
  // order (groups as groups, items as items, at every depth), keeping the children's ordinals.
  CGroupObj(const CGroupObj& other);
  // Deletes the children, then the node part.
  ~CGroupObj() override;

  CObList* GetNodes() override { return &m_Nodes; }
  long OnProperties(CWnd* parent, int page, int flags) override { return 2; }

  // Archive form: the node part, Left, Top, Right, Bottom, ZOrder, PlatformMask, then the
  // children. Only groups and items are accepted as children when loading.
  void Serialize(CArchive& archive) override;
  // The group block of the report: "Begin Group", the node lines, the placement and platform mask,
  // the children, the recipients, "End Group".
  void Export(CFile& file, int indent) override;
  // On the Groups table: Id, Left, Top, Right, Bottom, ZOrder, PlatformMask; on any other table
  // the node's exchange.
  void DoExchange(CZelFieldExchange* exchange) override;

  // Rewrites the group's rows in place and brings the stored children in step with the list:
  // each child is saved (a new one appended), and the rows of children deleted in memory are
  // removed with everything stored below them. A child moved here from another group of the same
  // tree keeps its rows, rewritten with the new parent. A group without any row is appended whole;
  // one whose Groups or Nodes row alone is missing gets that row and keeps the other.
  void Save(CZelDatabase* database) override;
  // Loads the Nodes and Groups rows (by Id, or from the Nodes row under the shared cursor when the
  // Id is unassigned), the recipients and the whole stored subtree, children in the order of the
  // ParentId index. A child whose rows cannot be read is dropped. No Nodes or Groups row: the Id
  // becomes unassigned. Restore adds to the children the group already has.
  void Restore(CZelDatabase* database, DWORD id) override;
  // Adds the Nodes row (a new group takes a new Id), the recipients, the Groups row and every child
  // subtree. Nothing more when the Nodes row could not be added.
  void Append(CZelDatabase* database) override;
  // Deletes the group's rows and every row stored below it, following the stored rows; the
  // objects in memory are not touched.
  void Remove(CZelDatabase* database) override;

  // Delivers the group below the program-menu key `key` (empty or null: the default key, string
  // 11031 followed by "\Programs", under the current user): the key `key`\<name> with the default
  // value "537133056,<Description>", then every child, in order, below it (src/delivery/
  // start_menu.cc). The default groups Desktop and Personal are not delivered (1, nothing written).
  // 0 when the group is not visible, otherwise 1.
  int PopulateStartMenu(const char* key) override;

  // The group window's placement (32-bit, signed) and the platform mask (stored and copied as a
  // number; 0xFFFFFFFF, all bits, for a new group).
  LONG m_Left;
  LONG m_Top;
  LONG m_Right;
  LONG m_Bottom;
  LONG m_ZOrder;
  DWORD m_PlatformMask;

 protected:
  // The group part of the operations, for this class and the configuration. They do not clear the
  // database's last error; they stop when it is set, and return false then.
  //
  // SaveGroup: as Save; a group without any row has its group part appended (AppendGroup), so a
  // configuration whose Desktops row stands is never given a second one.
  bool SaveGroup(CZelDatabase* database);
  // AppendGroup: as Append.
  bool AppendGroup(CZelDatabase* database);
  // One restore over the stored rows.
  struct RestoreWalk {
    std::vector<DWORD> ancestors;  // Ids of the groups being restored above the current one
    bool damaged = false;          // a child row was passed over: a ParentId cycle, or too deep
  };
  // RestoreGroup: as Restore. A child group that is one of `walk`'s ancestors (its row would make
  // the tree loop) or lies deeper than kMaxTreeDepth is passed over and the walk marked damaged;
  // the walk goes on with its siblings. Only an engine error ends it (false).
  bool RestoreGroup(CZelDatabase* database, DWORD id, RestoreWalk* walk);
  // RemoveGroup: as Remove, `depth` levels below the group the removal started from.
  bool RemoveGroup(CZelDatabase* database, int depth);
  // Removes every stored node whose `key_field` is `key` (Nodes index `index`), each with
  // everything stored below it, `depth` levels below the group the removal started from.
  static bool RemoveNodesWithKey(CZelDatabase* database, int index, const char* key_field, DWORD key, int depth);

  CObList m_Nodes;

 private:
  void Init();
  // Writes the Groups row in place (false when it is missing), or adds it.
  bool SaveGroupsRow(CZelDatabase* database);
  bool AppendGroupsRow(CZelDatabase* database);
  // Brings the stored children in step with the list (Save's walk).
  bool SaveChildren(CZelDatabase* database);
  // True when a node with `id` is this group or is anywhere in the tree in memory that holds it.
  bool HoldsNode(DWORD id);
  // Removes the stored node `id` of Nodes type `type` with everything stored below it.
  static bool RemoveChildRows(CZelDatabase* database, DWORD id, WORD type, int depth);
};

#endif  // TAVOBJ_GROUP_OBJ_H_

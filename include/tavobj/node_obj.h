// CNodeObj: one entry of a configuration's tree, the common part of groups, configurations and
// items.
//
// Every node is one row of the Nodes table: its presentation data (description, show mode, icon,
// hot key, help text) and its type (0 a group or configuration, 1 an item). It owns its list of
// network recipients (the rights, Rights rows tied to it by OwnerId). Callers read and write the
// members directly.
//
// Persistence: Save updates the Nodes row found by Id and brings the Rights rows in step with the
// rights list (rows of removed recipients deleted, new recipients appended); a node without a row is
// appended by the most derived Append. Restore loads the row (by Id, or the row under the shared
// Nodes cursor when the Id is unassigned) and the recipients. Remove deletes the row and the node's
// Rights rows. m_NetworkMask and m_ImageIndex are never stored.
#ifndef TAVOBJ_NODE_OBJ_H_
#define TAVOBJ_NODE_OBJ_H_

#include "tavobj/browsable_obj.h"
#include "tavobj/path.h"

class CImageList;
class CListCtrl;
class CTreeCtrl;
struct TreeItem;
typedef TreeItem* HTREEITEM;

class CNodeObj : public CBrowsableObj {
  DECLARE_SERIAL(CNodeObj)

 public:
  // Node types (m_Type).
  enum NodeType : WORD { kGroupNode = 0, kItemNode = 1 };

  static const char s_szNodes[];        // "Nodes", the table
  static const char s_szConfigID[];     // "ConfigId"
  static const char s_szParentID[];     // "ParentId"
  static const char s_szDescription[];  // "Description"
  static const char s_szShowMode[];     // "ShowMode"
  static const char s_szIconPath[];     // "IconPath"
  static const char s_szIconIndex[];    // "IconIndex"
  static const char s_szHotKey[];       // "HotKey"
  static const char s_szHelpText[];     // "HelpText"

  CNodeObj();
  CNodeObj(const char* name, CBrowsableObj* parent);
  // The base part, every node member, and a copy of each recipient added with AddRecipient.
  CNodeObj(const CNodeObj& other);
  // Deletes the recipients.
  ~CNodeObj() override;

  CObList* GetRights() override { return &m_Rights; }
  // Items may be dragged; a configuration or a default group may not; other groups may.
  BOOL IsDraggable() const override;
  // The cached icon of that size, else icon m_IconIndex of m_IconPath (its share connected, the
  // path adjusted to this machine), cached. Null when there is none; a later call tries again.
  HICON GetIcon(int small) override;

  // Archive form: the browsable part, Type, Description, ShowMode, NetworkMask, IconPath,
  // IconIndex, HotKey, HelpText, then the recipients.
  void Serialize(CArchive& archive) override;
  // The node lines of the report (no block of their own): name, ordinal, object type, the
  // presentation fields and the image index, at `indent`. Groups and items write their blocks
  // around them.
  void Export(CFile& file, int indent) override;
  // The Nodes row: ConfigId and ParentId from the links (0 without; ignored on load), Name, Id,
  // Ordinal, Type, Description, ShowMode, IconPath, IconIndex, HotKey, HelpText.
  void DoExchange(CZelFieldExchange* exchange) override;
  // Stores the icon path in its UNC form first, so that other machines can reach it.
  void StoreFields(CZelRecordset* recordset) override;

  void Save(CZelDatabase* database) override;
  void Restore(CZelDatabase* database, DWORD id) override;
  void Append(CZelDatabase* database) override;
  void Remove(CZelDatabase* database) override;

  // Delivery of the node to the program menu under `key`; a plain node delivers nothing (TRUE).
  virtual int PopulateStartMenu(const char* key) { return TRUE; }
  // Presentation in the host's controls (the controls and image lists are the caller's; every
  // tree item and list row carries a pointer to its node as its data).
  // Inserts this node (text Name, both images m_ImageIndex) as the last child of `parent`, then its
  // subtree below it. Items are left out, subtree and all, unless `include_items` is non-zero.
  // Returns the new tree item; null for an item left out or a node the tree refused (whose
  // subtree is then left out too).
  virtual HTREEITEM PopulateTreeControl(CTreeCtrl* tree, HTREEITEM parent, int include_items);
  // With `insert_this` non-zero: inserts this node's row at the index of its ordinal (text Name,
  // image m_ImageIndex, column 1 the Description) and returns the row's index, -1 when the list
  // refused it. Otherwise a visible group inserts a row for each of its children (one level) and
  // returns 0; any other node inserts nothing and returns 0.
  virtual int PopulateListControl(CListCtrl* list, int insert_this);
  // Sets m_ImageIndex here and in the whole subtree, adding images to `large` and `small` (either
  // may be null; those given must be created). A list that holds no image first receives the
  // module's four node icons: 0 an item, 1 a group, 2 a configuration, 3 the shortcut overlay
  // (registered as overlay 1). With `no_extract` non-zero, groups take image 1 and other nodes -1,
  // and nothing more is added; otherwise each node adds its own large and small icons and takes
  // the index of the last add, or the image of its kind (1 or 0) when it has no icon.
  virtual void PopulateImageList(CImageList* large, CImageList* small, int no_extract);
  // The first node of this subtree (pre-order, this node first) whose hot key is `key`; null when
  // none has it.
  virtual CNodeObj* FindHotKey(DWORD key);

  // A group (or configuration) named "Startup", "Wrapup", "Desktop" or "Personal" (any case).
  BOOL IsDefaultGroup() const;
  // Items yes; configurations no; groups unless they are default groups.
  BOOL IsDeleteable() const;
  // Items and configurations yes; groups unless they are default groups.
  BOOL IsNameEditable() const;

  WORD m_Type;
  CStringExt m_Description;
  DWORD m_ShowMode;
  WORD m_NetworkMask;
  CPathSpec m_IconPath;
  WORD m_IconIndex;
  DWORD m_HotKey;
  CStringExt m_HelpText;
  int m_ImageIndex;  // place in the presentation's image lists; memory only

 protected:
  // Writes this node's Nodes row in place and brings its Rights rows in step. Returns false,
  // writing nothing, when the node has no Nodes row (or the table cannot be had), so that derived
  // classes can store their other rows without a second Nodes row.
  bool SaveNodeRow(CZelDatabase* database);
  // Adds the Nodes row (a node without an Id takes a new one from the table) and appends the
  // recipients. False, with nothing appended, when the row could not be added.
  bool AppendNodeRow(CZelDatabase* database);
  // Deletes the Nodes row (found by Id) and the node's Rights rows; true when the Nodes row was
  // there and is gone. Nothing for a node without an Id or without a row.
  bool RemoveNodeRow(CZelDatabase* database);
  // Loads the Nodes row (by Id, or the current row when the Id is unassigned) and the recipients;
  // false, with the Id unassigned, when there is no row to load.
  bool RestoreNodeRow(CZelDatabase* database, DWORD id);

  CObList m_Rights;

 private:
  void Init();
};

#endif  // TAVOBJ_NODE_OBJ_H_

// CTreeCtrl: a tree control whose items carry a text, two image indexes and a caller's value.
//
// The operations are virtual: a host with a real tree control derives from it and forwards them;
// the base keeps the tree in memory, which is what tests and tavctl use. Item handles stay valid
// until the item is deleted; a handle that is not an item of this tree is refused (null, FALSE).
#ifndef TAVOBJ_PLATFORM_TREE_CTRL_H_
#define TAVOBJ_PLATFORM_TREE_CTRL_H_

#include <memory>
#include <unordered_map>
#include <vector>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/dialog.h"
#include "tavobj/platform/types.h"

struct TreeItem;  // an item of a tree control, opaque to callers
typedef TreeItem* HTREEITEM;

// Places of a new item, with the platform's values: under the root, first or last among siblings.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

// Which members of an insertion are given (the others take "", 0).
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl();
  ~CTreeCtrl() override;

  // Inserts an item under `parent` (TVI_ROOT or null: at the top) after `after` (TVI_FIRST,
  // TVI_LAST or a child of `parent`; anything else counts as TVI_LAST). Returns the new item, or
  // null when `parent` is not an item of this tree.
  virtual HTREEITEM InsertItem(UINT mask, const char* text, int image, int selected_image, UINT state,
                               UINT state_mask, LPARAM data, HTREEITEM parent, HTREEITEM after);
  // Deletes every item; handles given out before are no longer valid.
  virtual BOOL DeleteAllItems();
  virtual UINT GetCount() const;

  // Navigation: the first top-level item, the first child, the next sibling, the parent (null at
  // the top). Null when there is none or the handle is not an item of this tree.
  virtual HTREEITEM GetRootItem() const;
  virtual HTREEITEM GetChildItem(HTREEITEM item) const;
  virtual HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  virtual HTREEITEM GetParentItem(HTREEITEM item) const;

  // What an item holds; empty, FALSE or 0 for a handle that is not an item of this tree.
  virtual CString GetItemText(HTREEITEM item) const;
  virtual BOOL GetItemImage(HTREEITEM item, int& image, int& selected_image) const;
  virtual LPARAM GetItemData(HTREEITEM item) const;

 private:
  bool Holds(HTREEITEM item) const;

  std::unordered_map<HTREEITEM, std::unique_ptr<TreeItem>> m_Items;  // every item, by its handle
  std::vector<HTREEITEM> m_Top;                                       // the top-level items in order
};

#endif  // TAVOBJ_PLATFORM_TREE_CTRL_H_

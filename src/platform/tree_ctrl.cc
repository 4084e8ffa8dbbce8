#include "tavobj/platform/tree_ctrl.h"

#include <algorithm>

struct TreeItem {
  CString text;
  int image = 0;
  int selected_image = 0;
  UINT state = 0;
  LPARAM data = 0;
  HTREEITEM parent = nullptr;
  std::vector<HTREEITEM> children;
};

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

bool CTreeCtrl::Holds(HTREEITEM item) const {
  return item && m_Items.count(item) != 0;
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char* text, int image, int selected_image, UINT state,
                                UINT state_mask, LPARAM data, HTREEITEM parent, HTREEITEM after) {
  if (parent == TVI_ROOT) parent = nullptr;
  if (parent && !Holds(parent)) return nullptr;
  auto item = std::make_unique<TreeItem>();
  if ((mask & TVIF_TEXT) && text) item->text = text;
  if (mask & TVIF_IMAGE) item->image = image;
  if (mask & TVIF_SELECTEDIMAGE) item->selected_image = selected_image;
  if (mask & TVIF_STATE) item->state = state & state_mask;
  if (mask & TVIF_PARAM) item->data = data;
  item->parent = parent;

  std::vector<HTREEITEM>& siblings = parent ? parent->children : m_Top;
  auto place = siblings.end();
  if (after == TVI_FIRST) {
    place = siblings.begin();
  } else if (auto found = std::find(siblings.begin(), siblings.end(), after); found != siblings.end()) {
    place = found + 1;
  }
  HTREEITEM inserted = item.get();
  siblings.insert(place, inserted);
  m_Items.emplace(inserted, std::move(item));
  return inserted;
}

BOOL CTreeCtrl::DeleteAllItems() {
  m_Top.clear();
  m_Items.clear();
  return TRUE;
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(m_Items.size()); }

HTREEITEM CTreeCtrl::GetRootItem() const { return m_Top.empty() ? nullptr : m_Top.front(); }

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  if (item == TVI_ROOT) return GetRootItem();
  return Holds(item) && !item->children.empty() ? item->children.front() : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  if (!Holds(item)) return nullptr;
  const std::vector<HTREEITEM>& siblings = item->parent ? item->parent->children : m_Top;
  auto found = std::find(siblings.begin(), siblings.end(), item);
  return found + 1 == siblings.end() ? nullptr : *(found + 1);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return Holds(item) ? item->parent : nullptr; }

CString CTreeCtrl::GetItemText(HTREEITEM item) const { return Holds(item) ? item->text : CString(); }

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selected_image) const {
  if (!Holds(item)) return FALSE;
  image = item->image;
  selected_image = item->selected_image;
  return TRUE;
}

LPARAM CTreeCtrl::GetItemData(HTREEITEM item) const { return Holds(item) ? item->data : 0; }

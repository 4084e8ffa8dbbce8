#include "tavobj/platform/list_ctrl.h"

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CListCtrl::InsertItem(UINT mask, int item, const char* text, UINT state, UINT state_mask, int image,
                          LPARAM data) {
  Row row;
  row.texts.emplace_back((mask & LVIF_TEXT) && text ? text : "");
  if (mask & LVIF_IMAGE) row.image = image;
  if (mask & LVIF_STATE) row.state = state & state_mask;
  if (mask & LVIF_PARAM) row.data = data;
  const int count = GetItemCount();
  const int index = item < 0 || item > count ? count : item;
  m_Rows.insert(m_Rows.begin() + index, std::move(row));
  return index;
}

const CListCtrl::Row* CListCtrl::RowAt(int item) const {
  return item >= 0 && item < GetItemCount() ? &m_Rows[static_cast<size_t>(item)] : nullptr;
}

BOOL CListCtrl::SetItemText(int item, int sub_item, const char* text) {
  if (!RowAt(item) || sub_item < 0) return FALSE;
  std::vector<CString>& texts = m_Rows[static_cast<size_t>(item)].texts;
  if (texts.size() <= static_cast<size_t>(sub_item)) texts.resize(static_cast<size_t>(sub_item) + 1);
  texts[static_cast<size_t>(sub_item)] = text ? text : "";
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  m_Rows.clear();
  return TRUE;
}

int CListCtrl::GetItemCount() const { return static_cast<int>(m_Rows.size()); }

void CListCtrl::SetItemCount(int count) {
  if (count > 0) m_Rows.reserve(static_cast<size_t>(count));
}

CString CListCtrl::GetItemText(int item, int sub_item) const {
  const Row* row = RowAt(item);
  if (!row || sub_item < 0 || static_cast<size_t>(sub_item) >= row->texts.size()) return CString();
  return row->texts[static_cast<size_t>(sub_item)];
}

int CListCtrl::GetItemImage(int item) const {
  const Row* row = RowAt(item);
  return row ? row->image : -1;
}

LPARAM CListCtrl::GetItemData(int item) const {
  const Row* row = RowAt(item);
  return row ? row->data : 0;
}

CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
  CImageList** slot = which == LVSIL_NORMAL ? &m_pNormalImages : which == LVSIL_SMALL ? &m_pSmallImages : nullptr;
  if (!slot) return nullptr;
  CImageList* previous = *slot;
  *slot = images;
  return previous;
}

CImageList* CListCtrl::GetImageList(int which) const {
  return which == LVSIL_NORMAL ? m_pNormalImages : which == LVSIL_SMALL ? m_pSmallImages : nullptr;
}

// CListCtrl: a list control of rows, each with a text, an image index, a caller's value and the
// texts of further columns (sub-items 1, 2, ...).
//
// The operations are virtual: a host with a real list control derives from it and forwards them;
// the base keeps the rows in memory, which is what tests and tavctl use. Rows are numbered from 0
// in their current order; inserting a row moves the rows at and after its place down by one.
#ifndef TAVOBJ_PLATFORM_LIST_CTRL_H_
#define TAVOBJ_PLATFORM_LIST_CTRL_H_

#include <vector>

#include "tavobj/platform/cstring.h"
#include "tavobj/platform/dialog.h"
#include "tavobj/platform/types.h"

class CImageList;

// Which members of an insertion are given (the others take "", 0).
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
// The image of a row whose host supplies the image when it draws the row.
constexpr int I_IMAGECALLBACK = -1;
// The image lists of a list control: large icons and small icons.
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl() = default;

  // Inserts a row at index `item`; an index past the end (or negative) puts it at the end.
  // Returns the row's index, or -1 when the control refuses it.
  virtual int InsertItem(UINT mask, int item, const char* text, UINT state, UINT state_mask, int image,
                         LPARAM data);
  // Sets the text of column `sub_item` (0 is the row's own text) of row `item`; FALSE when there
  // is no such row or the column is negative.
  virtual BOOL SetItemText(int item, int sub_item, const char* text);
  virtual BOOL DeleteAllItems();
  virtual int GetItemCount() const;
  // Room for `count` rows to come; the rows themselves are not changed.
  virtual void SetItemCount(int count);

  // What a row holds; empty, 0 or -1 (image) for a row that does not exist.
  virtual CString GetItemText(int item, int sub_item) const;
  virtual int GetItemImage(int item) const;
  virtual LPARAM GetItemData(int item) const;

  // The image list of kind `which` (LVSIL_NORMAL or LVSIL_SMALL): Set returns the one it replaces
  // (not owned either way; null for another kind).
  virtual CImageList* SetImageList(CImageList* images, int which);
  virtual CImageList* GetImageList(int which) const;

  // Drawing switched on or off while the rows change; the rows are kept either way.
  virtual void SetRedraw(BOOL redraw) { m_bRedraw = redraw; }
  BOOL IsRedrawOn() const { return m_bRedraw; }

 private:
  struct Row {
    std::vector<CString> texts;  // column 0 is the row's text
    int image = 0;
    UINT state = 0;
    LPARAM data = 0;
  };
  const Row* RowAt(int item) const;

  std::vector<Row> m_Rows;
  CImageList* m_pNormalImages = nullptr;
  CImageList* m_pSmallImages = nullptr;
  BOOL m_bRedraw = TRUE;
};

#endif  // TAVOBJ_PLATFORM_LIST_CTRL_H_

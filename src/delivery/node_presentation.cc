// CNodeObj's presentation in the host's tree controls, list controls and image lists.
#include "delivery/node_images.h"
#include "module/module_icons.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/module.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/platform/tree_ctrl.h"

namespace {

// Loads the module's four node icons, adds them in the order that fixes their places to each
// list given, registers the shortcut overlay, and destroys the loaded icons.
void AddFixedImages(CImageList* large, CImageList* small) {
  // The order here fixes the places of the FixedImage values: added to a list that held no image,
  // the item, group, configuration and overlay icons land at 0, 1, 2 and 3.
  const int icon_ids[delivery::kFixedImageCount] = {module::kItemIconId, module::kGroupIconId,
                                                    module::kConfigurationIconId, module::kOverlayIconId};
  HICON icons[delivery::kFixedImageCount];
  for (int i = 0; i < delivery::kFixedImageCount; ++i) icons[i] = LoadTavIcon(icon_ids[i], 0);
  for (CImageList* list : {large, small}) {
    // Either list may be null, and a null one gets nothing; the icons are still loaded and
    // destroyed once for both lists.
    if (!list) continue;
    for (HICON icon : icons) list->Add(icon);
    list->SetOverlayImage(delivery::kShortcutOverlayImage, delivery::kShortcutOverlay);
  }
  for (HICON icon : icons) DestroyIcon(icon);
}

template <typename Visit>
void ForEachChildNode(CNodeObj* node, Visit visit) {
  CObList* nodes = node->GetNodes();
  // A node whose child list is null visits nothing.
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    visit(static_cast<CNodeObj*>(nodes->GetNext(position)));
  }
}

}  // namespace

HTREEITEM CNodeObj::PopulateTreeControl(CTreeCtrl* tree, HTREEITEM parent, int include_items) {
  // With include_items zero, an item is not inserted and the call returns null.
  if (!include_items && IsKindOf(RUNTIME_CLASS(CItemObj))) return nullptr;
  constexpr UINT kMask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  // The tree item's data is this node, so the host can map a tree item back to its node; image and
  // selected image are both m_ImageIndex, set by PopulateImageList.
  HTREEITEM item = tree->InsertItem(kMask, m_Name.c_str(), m_ImageIndex, m_ImageIndex, 0, 0,
                                    reinterpret_cast<LPARAM>(this), parent, TVI_LAST);
  // Without its own item, the subtree would land under some other item: it is left out with it.
  if (!item) return nullptr;
  ForEachChildNode(this, [&](CNodeObj* child) { child->PopulateTreeControl(tree, item, include_items); });
  return item;
}

int CNodeObj::PopulateListControl(CListCtrl* list, int insert_this) {
  if (insert_this) {
    // A negative index means the insert failed; the description goes to column 1 only for an
    // inserted row.
    const int index = list->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_Ordinal, m_Name.c_str(), 0, 0,
                                       m_ImageIndex, reinterpret_cast<LPARAM>(this));
    if (index >= 0) list->SetItemText(index, 1, m_Description.c_str());
    return index;
  }
  // Without insert_this the node itself is not listed: a visible group lists its direct children
  // (inserted, not expanded further), and any other node lists nothing; both cases return 0.
  if (IsKindOf(RUNTIME_CLASS(CGroupObj)) && IsVisible()) {
    ForEachChildNode(this, [list](CNodeObj* child) { child->PopulateListControl(list, TRUE); });
  }
  return 0;
}

void CNodeObj::PopulateImageList(CImageList* large, CImageList* small, int no_extract) {
  // The fixed images are added only when the first list given is empty, so on a fresh list the
  // first call adds them at 0 to 3 and the recursive calls for the children, which find 4 images,
  // add none.
  CImageList* first = large ? large : small;
  if (first && first->GetImageCount() == 0) AddFixedImages(large, small);

  const bool group = IsKindOf(RUNTIME_CLASS(CGroupObj));
  if (no_extract) {
    m_ImageIndex = group ? delivery::kGroupImage : -1;
  } else {
    int index = -1;
    if (large) index = large->Add(GetIcon(0));
    // With both lists the index kept is the small list's, so it fits the large list only while
    // both hold the same number of images.
    if (small) index = small->Add(GetIcon(1));
    // When no list took the icon (negative index), a group falls back to kGroupImage (1) and any
    // other node to kItemImage (0).
    m_ImageIndex = index >= 0 ? index : group ? delivery::kGroupImage : delivery::kItemImage;
  }
  ForEachChildNode(this, [&](CNodeObj* child) { child->PopulateImageList(large, small, no_extract); });
}

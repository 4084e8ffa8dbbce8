// The in-memory image list, tree control and list control that tests and tavctl use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavobj/platform/icon.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/platform/tree_ctrl.h"

namespace {

HICON SolidIcon(std::uint8_t shade) {
  return CreateIconFromPixels(2, 2, std::vector<std::uint8_t>(16, shade), std::vector<std::uint8_t>(4, 0));
}

TEST(ImageListTest, HoldsCopiesByIndexWithOverlaysUntilDeleted) {
  CImageList images;
  HICON red = SolidIcon(200);
  EXPECT_EQ(images.Add(red), -1);  // not created yet
  ASSERT_TRUE(images.Create(16, 16, ILC_MASK, 4, 4));
  EXPECT_FALSE(images.Create(16, 16, ILC_MASK, 4, 4));
  EXPECT_EQ(images.Add(nullptr), -1);
  EXPECT_EQ(images.Add(red), 0);
  DestroyIcon(red);  // the list keeps its own copy
  HICON blue = SolidIcon(30);
  EXPECT_EQ(images.Add(blue), 1);
  DestroyIcon(blue);
  EXPECT_EQ(images.GetImageCount(), 2);

  HICON first = images.ExtractIcon(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->bgra[0], 200);
  DestroyIcon(first);
  EXPECT_EQ(images.ExtractIcon(2), nullptr);

  EXPECT_EQ(images.GetOverlayImage(1), -1);
  EXPECT_TRUE(images.SetOverlayImage(1, 1));
  EXPECT_EQ(images.GetOverlayImage(1), 1);
  EXPECT_FALSE(images.SetOverlayImage(2, 1));  // no image 2
  EXPECT_FALSE(images.SetOverlayImage(0, 0));  // overlays count from 1

  EXPECT_TRUE(images.DeleteImageList());
  EXPECT_EQ(images.GetImageCount(), 0);
  EXPECT_EQ(images.GetOverlayImage(1), -1);
  EXPECT_FALSE(images.DeleteImageList());
  ASSERT_TRUE(images.Create(32, 32, ILC_MASK, 0, 4));  // usable again
  int cx = 0, cy = 0;
  EXPECT_TRUE(images.GetIconSize(&cx, &cy));
  EXPECT_EQ(cx, 32);
}

// The texts of `item`'s children, in order.
std::vector<std::string> ChildTexts(const CTreeCtrl& tree, HTREEITEM item) {
  std::vector<std::string> texts;
  for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
    texts.push_back(tree.GetItemText(child).str());
  }
  return texts;
}

TEST(TreeCtrlTest, InsertsInPlaceAndRefusesHandlesOfOtherTrees) {
  constexpr UINT kAll = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  CTreeCtrl tree;
  HTREEITEM root = tree.InsertItem(kAll, "root", 1, 2, 0, 0, 42, TVI_ROOT, TVI_LAST);
  ASSERT_NE(root, nullptr);
  HTREEITEM b = tree.InsertItem(TVIF_TEXT, "b", 0, 0, 0, 0, 0, root, TVI_LAST);
  tree.InsertItem(TVIF_TEXT, "a", 0, 0, 0, 0, 0, root, TVI_FIRST);
  tree.InsertItem(TVIF_TEXT, "c", 0, 0, 0, 0, 0, root, b);
  tree.InsertItem(TVIF_TEXT, "d", 0, 0, 0, 0, 0, root, TVI_LAST);
  EXPECT_EQ(ChildTexts(tree, root), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ChildTexts(tree, TVI_ROOT), (std::vector<std::string>{"root"}));
  EXPECT_EQ(tree.GetParentItem(b), root);
  EXPECT_EQ(tree.GetParentItem(root), nullptr);
  EXPECT_EQ(tree.GetCount(), 5u);

  int image = -5, selected = -5;
  ASSERT_TRUE(tree.GetItemImage(root, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(tree.GetItemData(root), 42);
  ASSERT_TRUE(tree.GetItemImage(b, image, selected));  // not in the mask: 0
  EXPECT_EQ(image, 0);

  CTreeCtrl other;
  HTREEITEM foreign = other.InsertItem(TVIF_TEXT, "x", 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
  EXPECT_EQ(tree.InsertItem(TVIF_TEXT, "y", 0, 0, 0, 0, 0, foreign, TVI_LAST), nullptr);
  EXPECT_EQ(tree.GetItemText(foreign), "");
  EXPECT_EQ(tree.GetCount(), 5u);

  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetRootItem(), nullptr);
  EXPECT_EQ(tree.GetItemText(root), "");  // no longer an item
}

TEST(ListCtrlTest, RowsMoveDownOnInsertAndIndexesPastTheEndAppend) {
  CListCtrl list;
  EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_PARAM, 5, "third", 0, 0, 0, 3), 0);  // past the end
  EXPECT_EQ(list.InsertItem(LVIF_TEXT | LVIF_IMAGE, 0, "first", 0, 0, 7, 0), 0);
  EXPECT_EQ(list.InsertItem(LVIF_TEXT, 1, "second", 0, 0, 0, 0), 1);
  EXPECT_EQ(list.InsertItem(LVIF_TEXT, -1, "fourth", 0, 0, 0, 0), 3);
  ASSERT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetItemText(0, 0), "first");
  EXPECT_EQ(list.GetItemText(1, 0), "second");
  EXPECT_EQ(list.GetItemText(2, 0), "third");
  EXPECT_EQ(list.GetItemData(2), 3);
  EXPECT_EQ(list.GetItemImage(0), 7);
  EXPECT_EQ(list.GetItemImage(9), -1);

  EXPECT_TRUE(list.SetItemText(1, 2, "column two"));
  EXPECT_EQ(list.GetItemText(1, 2), "column two");
  EXPECT_EQ(list.GetItemText(1, 1), "");
  EXPECT_FALSE(list.SetItemText(4, 1, "no row"));
  EXPECT_FALSE(list.SetItemText(0, -1, "no column"));

  CImageList small;
  EXPECT_EQ(list.SetImageList(&small, LVSIL_SMALL), nullptr);
  EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &small);
  EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr);
  EXPECT_EQ(list.SetImageList(nullptr, LVSIL_SMALL), &small);
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace

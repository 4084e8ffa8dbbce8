// Configurations shown in tree controls, list controls and image lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/node_images.h"
#include "module/module_icons.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/module.h"
#include "tavobj/platform/icon.h"
#include "tavobj/platform/image_list.h"
#include "tavobj/platform/list_ctrl.h"
#include "tavobj/platform/tree_ctrl.h"

namespace {

HICON SolidIcon(int size, std::uint8_t shade) {
  return CreateIconFromPixels(size, size, std::vector<std::uint8_t>(size * size * 4, shade),
                              std::vector<std::uint8_t>(size * size, 0));
}

// A configuration "Desk" holding group "Tools" (items "Editor", "Viewer" and group "Old" with item
// "Legacy") and item "Mail", in this order. Items carry both sizes of an icon of their own, each
// of its own shade; groups have none.
class PresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_.SetName("Desk");
    tools_ = AddGroup(&config_, "Tools");
    editor_ = AddItem(tools_, "Editor");
    viewer_ = AddItem(tools_, "Viewer");
    old_ = AddGroup(tools_, "Old");
    legacy_ = AddItem(old_, "Legacy");
    mail_ = AddItem(&config_, "Mail");
    large_.Create(kLargeIconSize, kLargeIconSize, ILC_MASK, 8, 8);
    small_.Create(kSmallIconSize, kSmallIconSize, ILC_MASK, 8, 8);
  }

  static CGroupObj* AddGroup(CGroupObj* owner, const char* name) {
    auto* group = new CGroupObj(name, nullptr);
    owner->AddNode(group);
    return group;
  }
  CItemObj* AddItem(CGroupObj* owner, const char* name) {
    auto* item = new CItemObj(name, nullptr);
    const std::uint8_t shade = static_cast<std::uint8_t>(10 * ++items_);
    item->SetIcon(SolidIcon(kLargeIconSize, shade), 0);
    item->SetIcon(SolidIcon(kSmallIconSize, shade), 1);
    item->m_Description = (std::string(name) + " description").c_str();
    owner->AddNode(item);
    return item;
  }
  // The first pixel's blue value of image `index` of `list`.
  static int Shade(const CImageList& list, int index) {
    HICON icon = list.ExtractIcon(index);
    if (!icon) return -1;
    const int shade = icon->bgra[0];
    DestroyIcon(icon);
    return shade;
  }
  std::vector<int> Indexes() const {
    return {config_.m_ImageIndex, tools_->m_ImageIndex, editor_->m_ImageIndex, viewer_->m_ImageIndex,
            old_->m_ImageIndex,   legacy_->m_ImageIndex, mail_->m_ImageIndex};
  }

  int items_ = 0;
  CConfigurationObj config_;
  CGroupObj *tools_, *old_;
  CItemObj *editor_, *viewer_, *legacy_, *mail_;
  CImageList large_, small_;
};

TEST_F(PresentationTest, ImageListsStartWithTheFixedImagesAndGiveItemsTheirIconsInPreOrder) {
  config_.PopulateImageList(&large_, &small_, 0);
  // Groups have no icon of their own: the group image. Items in pre-order from index 4.
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 1, 4, 5, 1, 6, 7}));
  for (CImageList* list : {&large_, &small_}) {
    ASSERT_EQ(list->GetImageCount(), 8);
    EXPECT_EQ(list->GetOverlayImage(delivery::kShortcutOverlay), delivery::kShortcutOverlayImage);
    EXPECT_EQ(Shade(*list, 4), 10);  // Editor's own icon
    EXPECT_EQ(Shade(*list, 6), 30);  // Legacy's
  }
  // The fixed images are the module's icons, in the order that fixes their places.
  const int fixed_ids[] = {module::kItemIconId, module::kGroupIconId, module::kConfigurationIconId,
                           module::kOverlayIconId};
  for (int index = 0; index < delivery::kFixedImageCount; ++index) {
    HICON expected = LoadTavIcon(fixed_ids[index], 0);
    HICON held = large_.ExtractIcon(index);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->bgra, expected->bgra) << "image " << index;
    DestroyIcon(held);
    DestroyIcon(expected);
  }

  // A second fill finds the lists non-empty: no fixed images again, every node's own icon again.
  config_.PopulateImageList(&large_, &small_, 0);
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 1, 8, 9, 1, 10, 11}));
  EXPECT_EQ(large_.GetImageCount(), 12);
  EXPECT_EQ(small_.GetImageCount(), 12);
}

TEST_F(PresentationTest, ImageListsWithoutExtractionOrWithOneListOrNoIcons) {
  config_.PopulateImageList(&large_, &small_, 1);
  EXPECT_EQ(Indexes(), (std::vector<int>{1, 1, -1, -1, 1, -1, -1}));
  EXPECT_EQ(large_.GetImageCount(), delivery::kFixedImageCount);
  EXPECT_EQ(small_.GetImageCount(), delivery::kFixedImageCount);

  // Only a small list: it takes the fixed images and the small icons.
  CImageList small_only;
  small_only.Create(kSmallIconSize, kSmallIconSize, ILC_MASK, 8, 8);
  tools_->PopulateImageList(nullptr, &small_only, 0);
  EXPECT_EQ(small_only.GetImageCount(), 7);
  EXPECT_EQ(editor_->m_ImageIndex, 4);

  // An item without an icon (and without targets to take one from) gets the item image.
  auto* bare = new CItemObj("Bare", nullptr);
  config_.AddNode(bare);
  config_.PopulateImageList(nullptr, nullptr, 0);
  EXPECT_EQ(bare->m_ImageIndex, delivery::kItemImage);
  EXPECT_EQ(tools_->m_ImageIndex, delivery::kGroupImage);
}

// The tree below `item` as text: "name[image]" and the children in parentheses.
std::string TreeText(const CTreeCtrl& tree, HTREEITEM item) {
  int image = 0, selected = 0;
  tree.GetItemImage(item, image, selected);
  std::string text = tree.GetItemText(item).str() + "[" + std::to_string(image) + "]";
  if (image != selected) text += "!";
  std::string children;
  for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
    children += (children.empty() ? "" : " ") + TreeText(tree, child);
  }
  return children.empty() ? text : text + "(" + children + ")";
}

TEST_F(PresentationTest, TreesHoldTheGroupsAndItemsWhenAskedAndPointBackToTheNodes) {
  config_.PopulateImageList(&large_, &small_, 0);
  CTreeCtrl tree;
  HTREEITEM root = config_.PopulateTreeControl(&tree, TVI_ROOT, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(TreeText(tree, root), "Desk[1](Tools[1](Old[1]))");
  EXPECT_EQ(tree.GetItemData(root), reinterpret_cast<LPARAM>(&config_));
  EXPECT_EQ(editor_->PopulateTreeControl(&tree, root, 0), nullptr);
  EXPECT_EQ(tree.GetCount(), 3u);

  CTreeCtrl full;
  root = config_.PopulateTreeControl(&full, TVI_ROOT, 1);
  EXPECT_EQ(TreeText(full, root), "Desk[1](Tools[1](Editor[4] Viewer[5] Old[1](Legacy[6])) Mail[7])");
  HTREEITEM tools = full.GetChildItem(root);
  EXPECT_EQ(full.GetItemData(tools), reinterpret_cast<LPARAM>(tools_));
  EXPECT_EQ(full.GetItemData(full.GetChildItem(tools)), reinterpret_cast<LPARAM>(editor_));
}

// A tree control that refuses items of one name.
class RefusingTree : public CTreeCtrl {
 public:
  explicit RefusingTree(const char* refused) : refused_(refused) {}
  HTREEITEM InsertItem(UINT mask, const char* text, int image, int selected, UINT state, UINT state_mask,
                       LPARAM data, HTREEITEM parent, HTREEITEM after) override {
    if (refused_ == text) return nullptr;
    return CTreeCtrl::InsertItem(mask, text, image, selected, state, state_mask, data, parent, after);
  }

 private:
  std::string refused_;
};

TEST_F(PresentationTest, ARefusedTreeItemIsMissingWithItsSubtree) {
  RefusingTree tree("Tools");
  HTREEITEM root = config_.PopulateTreeControl(&tree, TVI_ROOT, 1);
  // Tools' children do not land at the top or under Desk: they are left out with it.
  EXPECT_EQ(TreeText(tree, root), "Desk[0](Mail[0])");
  EXPECT_EQ(tree.GetRootItem(), root);
  EXPECT_EQ(tree.GetNextSiblingItem(root), nullptr);
}

TEST_F(PresentationTest, ListRowsStandAtTheOrdinalsWithTheirDescriptions) {
  // Ordinals 2, 0, 1 in list order: rows are placed by ordinal, not by place in the list.
  editor_->SetOrdinal(2);
  viewer_->SetOrdinal(0);
  old_->SetOrdinal(1);
  old_->m_Description = "Old programs";
  tools_->PopulateImageList(&large_, &small_, 0);
  CListCtrl list;
  EXPECT_EQ(tools_->PopulateListControl(&list, 0), 0);
  ASSERT_EQ(list.GetItemCount(), 3);  // one level: Legacy is not listed
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Viewer", "Viewer description"}, {"Old", "Old programs"}, {"Editor", "Editor description"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(list.GetItemText(row, 0), expected[row].first.c_str());
    EXPECT_EQ(list.GetItemText(row, 1), expected[row].second.c_str());
  }
  EXPECT_EQ(list.GetItemImage(0), viewer_->m_ImageIndex);
  EXPECT_EQ(list.GetItemImage(1), delivery::kGroupImage);
  EXPECT_EQ(list.GetItemData(2), reinterpret_cast<LPARAM>(editor_));

  // An item asked to fill the list adds nothing; asked to insert itself it gives its row's index.
  EXPECT_EQ(mail_->PopulateListControl(&list, 0), 0);
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(mail_->PopulateListControl(&list, 1), 1);  // ordinal 1 of the configuration
  EXPECT_EQ(list.GetItemText(1, 0), "Mail");
}

// A list control that refuses every row.
class RefusingList : public CListCtrl {
 public:
  int InsertItem(UINT, int, const char*, UINT, UINT, int, LPARAM) override { return -1; }
  BOOL SetItemText(int item, int sub_item, const char* text) override {
    ++texts_set;
    return FALSE;
  }
  int texts_set = 0;
};

TEST_F(PresentationTest, ARefusedListRowGetsNoDescription) {
  RefusingList list;
  EXPECT_EQ(editor_->PopulateListControl(&list, 1), -1);
  EXPECT_EQ(tools_->PopulateListControl(&list, 0), 0);
  EXPECT_EQ(list.texts_set, 0);
}

}  // namespace

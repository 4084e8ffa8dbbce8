// The browsable object base: ordinals, links, tree search and walks, icons, copies.
//
// Small holder classes of the test's own give the base the lists that each case needs; the
// configuration tests show the same rules on the real classes.
#include <gtest/gtest.h>

#include <vector>

#include "tavobj/browsable_obj.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/target_obj.h"
#include "tavobj/platform/icon.h"

namespace {

// A holder with a node list and a rights list, like a group.
class Holder : public CBrowsableObj {
 public:
  explicit Holder(const char* name = "") : CBrowsableObj(name, nullptr) {}
  ~Holder() override {
    EmptyList(&nodes_);
    EmptyList(&rights_);
  }
  CObList* GetNodes() override { return &nodes_; }
  CObList* GetRights() override { return &rights_; }
  Holder* AddHolder(const char* name) {
    auto* child = new Holder(name);
    AddListItem(GetNodes(), child);
    return child;
  }

 private:
  CObList nodes_;
  CObList rights_;
};

std::vector<WORD> Ordinals(CObList* list) {
  std::vector<WORD> ordinals;
  for (POSITION position = list->GetHeadPosition(); position;) {
    ordinals.push_back(static_cast<CBrowsableObj*>(list->GetNext(position))->GetOrdinal());
  }
  return ordinals;
}

TEST(BrowsableObjTest, NewObjectsAreUnassigned) {
  CBrowsableObj object;
  EXPECT_EQ(object.GetId(), kUnassignedId);
  EXPECT_EQ(object.GetOrdinal(), kUnassignedOrdinal);
  EXPECT_FALSE(object.IsValid());
  EXPECT_EQ(object.GetListByIndex(0), nullptr);
  EXPECT_EQ(object.GetListByIndex(5), nullptr);
  EXPECT_EQ(object.GetListByIndex(-1), nullptr);
  EXPECT_EQ(object.OnOpen(nullptr), 2);
  EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_EQ(object.GetRuntimeClass()->m_wSchema, 1u);
}

TEST(BrowsableObjTest, OrdinalsFollowTheLargestInTheList) {
  Holder holder;
  CObList* nodes = holder.GetNodes();
  Holder* first = holder.AddHolder("a");
  Holder* second = holder.AddHolder("b");
  holder.AddHolder("c");
  EXPECT_EQ(Ordinals(nodes), (std::vector<WORD>{0, 1, 2}));
  EXPECT_EQ(first->GetOrdinal(), 0);

  nodes->RemoveAt(nodes->Find(second));
  delete second;
  holder.AddHolder("d");
  EXPECT_EQ(Ordinals(nodes), (std::vector<WORD>{0, 2, 3}));

  auto* pinned = new Holder("pinned");
  pinned->SetOrdinal(7);
  holder.AddListItem(nodes, pinned);
  holder.AddHolder("after");
  EXPECT_EQ(Ordinals(nodes), (std::vector<WORD>{0, 2, 3, 7, 8}));

  auto* duplicate = new Holder("duplicate");
  duplicate->SetOrdinal(2);  // an assigned ordinal stays, even when a sibling has it
  holder.AddListItem(nodes, duplicate);
  EXPECT_EQ(duplicate->GetOrdinal(), 2);

  CObList wrapping;
  CBrowsableObj top;
  top.SetOrdinal(0xFFFE);
  wrapping.AddTail(&top);
  EXPECT_EQ(CBrowsableObj::GetNextOrdinal(&wrapping), 0xFFFF);
  EXPECT_EQ(CBrowsableObj::GetNextOrdinal(nullptr), 0);
  wrapping.RemoveAll();
}

TEST(BrowsableObjTest, AddingRelinksTheWholeSubtree) {
  CConfigurationObj config_a, config_b;
  Holder root_a("A"), root_b("B");
  root_a.SetConfig(&config_a);
  root_b.SetConfig(&config_b);

  Holder* group = root_a.AddHolder("group");
  Holder* sub = group->AddHolder("sub");
  auto* recipient = new CNetworkObj("user", nullptr);
  sub->AddRecipient(recipient);
  EXPECT_EQ(recipient->GetParent(), sub);
  EXPECT_EQ(recipient->GetConfig(), &config_a);

  // Move the group under the other root.
  root_a.GetNodes()->RemoveAt(root_a.GetNodes()->Find(group));
  root_b.AddListItem(root_b.GetNodes(), group);
  EXPECT_EQ(group->GetParent(), &root_b);
  EXPECT_EQ(sub->GetParent(), group);
  EXPECT_EQ(recipient->GetParent(), sub);
  for (CBrowsableObj* object : std::vector<CBrowsableObj*>{group, sub, recipient}) {
    EXPECT_EQ(object->GetConfig(), &config_b);
  }
  EXPECT_EQ(recipient->GetParentId(), sub->GetId());

  root_b.AddListItem(root_b.GetNodes(), nullptr);  // ignored
  EXPECT_EQ(root_b.GetNodes()->GetCount(), 1);
}

TEST(BrowsableObjTest, FindSearchesDepthFirstInListOrder) {
  Holder root("root");
  root.SetId(1);
  Holder* startup = root.AddHolder("Startup");
  startup->SetId(2);
  Holder* inner = startup->AddHolder("Inner");
  inner->SetId(3);
  auto* user = new CNetworkObj("Startup", nullptr);  // same name, another class, deeper
  user->SetId(4);
  inner->AddRecipient(user);
  Holder* other = root.AddHolder("Other");
  other->SetId(5);
  auto* second_user = new CNetworkObj("someone", nullptr);
  second_user->SetId(6);
  root.AddRecipient(second_user);

  EXPECT_EQ(root.Find("startup", nullptr), startup);
  EXPECT_EQ(root.Find("startup", RUNTIME_CLASS(CNetworkObj)), user);
  EXPECT_EQ(root.Find(static_cast<const char*>(nullptr), nullptr), &root);
  EXPECT_EQ(root.Find("missing", nullptr), nullptr);
  // Pre-order, nodes (list 0) before rights (list 2): the deep recipient comes first.
  EXPECT_EQ(root.Find(kUnassignedId, RUNTIME_CLASS(CNetworkObj)), user);
  EXPECT_EQ(root.Find(5u, nullptr), other);
  EXPECT_EQ(root.Find(6u, RUNTIME_CLASS(CNetworkObj)), second_user);
  EXPECT_EQ(root.Find(5u, RUNTIME_CLASS(CNetworkObj)), nullptr);
}

TEST(BrowsableObjTest, InvalidateAllAndStripRightsWalkEveryList) {
  Holder root("root");
  root.SetId(1);
  Holder* group = root.AddHolder("group");
  group->SetId(2);
  auto* user = new CNetworkObj("user", nullptr);
  user->SetId(3);
  group->AddRecipient(user);
  root.AddRecipient(new CNetworkObj("top", nullptr));

  root.InvalidateAll(FALSE);
  EXPECT_FALSE(root.IsValid());
  EXPECT_FALSE(group->IsValid());
  EXPECT_FALSE(user->IsValid());

  root.StripRights();
  EXPECT_TRUE(root.GetRights()->IsEmpty());
  EXPECT_TRUE(group->GetRights()->IsEmpty());
  EXPECT_EQ(root.GetNodes()->GetCount(), 1);
}

TEST(BrowsableObjTest, InvalidateAllCanKeepTheTargetsIds) {
  // Targets are shared through the application pool: a tree stored afresh keeps naming them.
  Holder root("root");
  root.SetId(1);
  auto* item = new CItemObj("item", nullptr);
  item->SetId(2);
  root.AddNode(item);
  for (DWORD id : {30u, 31u}) {
    auto* target = new CTargetObj;
    target->SetId(id);
    item->AddTarget(target);
  }
  auto* user = new CNetworkObj("user", nullptr);
  user->SetId(4);
  item->AddRecipient(user);

  root.InvalidateAll(TRUE);
  EXPECT_FALSE(root.IsValid());
  EXPECT_FALSE(item->IsValid());
  EXPECT_FALSE(user->IsValid());
  for (POSITION position = item->GetTargets()->GetHeadPosition(); position;) {
    EXPECT_TRUE(static_cast<CBrowsableObj*>(item->GetTargets()->GetNext(position))->IsValid());
  }
  root.InvalidateAll(FALSE);
  EXPECT_FALSE(static_cast<CBrowsableObj*>(item->GetTargets()->GetHead())->IsValid());
}

HICON SolidIcon(int size) {
  return CreateIconFromPixels(size, size, std::vector<std::uint8_t>(size * size * 4, 0x80),
                              std::vector<std::uint8_t>(size * size, 0));
}

// Icons the object no longer holds are destroyed; a leak would fail the sanitizer build.
TEST(BrowsableObjTest, IconCacheOwnsAndReplacesItsIcons) {
  CBrowsableObj object;
  HICON first = SolidIcon(16);
  HICON second = SolidIcon(16);
  EXPECT_TRUE(object.SetIcon(first, 1));
  EXPECT_TRUE(object.SetIcon(second, 1));
  EXPECT_EQ(object.GetIcon(1), second);
  EXPECT_FALSE(object.SetIcon(nullptr, 0));
  EXPECT_EQ(object.GetIcon(0), nullptr);
  EXPECT_TRUE(object.SetIcon(second, 1));  // the same handle again is kept, not destroyed
  EXPECT_EQ(object.GetIcon(1)->width, 16);

  object.SetIcon(SolidIcon(32), 0);
  CBrowsableObj copy(object);
  EXPECT_EQ(copy.GetIcon(0), nullptr);  // the copy never shares the source's handles
  EXPECT_EQ(copy.GetIcon(1), nullptr);
}

TEST(BrowsableObjTest, CopyTakesIdentityAndLinksButNoList) {
  CConfigurationObj config;
  Holder parent("parent");
  parent.SetConfig(&config);
  auto* original = new CNetworkObj("user", nullptr);
  original->SetId(9);
  parent.AddRecipient(original);

  CBrowsableObj copy(*original);
  EXPECT_EQ(copy.GetId(), 9u);
  EXPECT_EQ(copy.GetOrdinal(), original->GetOrdinal());
  EXPECT_EQ(copy.GetName(), "user");
  EXPECT_EQ(copy.GetParent(), &parent);
  EXPECT_EQ(copy.GetConfig(), &config);
  EXPECT_EQ(parent.GetRights()->GetCount(), 1);
}

}  // namespace

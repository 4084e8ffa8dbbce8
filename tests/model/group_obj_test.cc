// Groups: defaults, deep copies, editor queries, archive and report forms, and the Nodes and
// Groups rows of whole subtrees: saved in step with memory, restored in order, removed at any
// depth, and damaged stores that must not make a walk go on forever.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/archive_copy.h"
#include "support/model_store.h"
#include "support/read_failure.h"
#include "tavobj/application_obj.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/tav_database.h"
#include "tavobj/target_obj.h"

namespace {

template <typename Node>
Node* AddNamed(CBrowsableObj* owner, const char* name) {
  auto* node = new Node(name, nullptr);
  owner->AddNode(node);
  return node;
}

// The subtree's names in pre-order, children in brackets: "Root(A,Sub(S1),B)".
std::string Shape(CBrowsableObj* node) {
  std::string shape = node->GetName().str();
  CObList* nodes = node->GetNodes();
  if (!nodes || nodes->IsEmpty()) return shape;
  shape += "(";
  for (POSITION position = nodes->GetHeadPosition(); position;) {
    auto* child = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    shape += Shape(child) + (position ? "," : "");
  }
  return shape + ")";
}

// True when every node below `node` has its holder as parent and `node`'s configuration.
bool LinksAreSound(CBrowsableObj* node) {
  CObList* nodes = node->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    auto* child = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    if (child->GetParent() != node || child->GetConfig() != node->GetConfig() || !LinksAreSound(child)) return false;
  }
  return true;
}

// Levels of groups below `group` (0 when it holds no group).
int Depth(CBrowsableObj* group) {
  int deepest = 0;
  CObList* nodes = group->GetNodes();
  for (POSITION position = nodes ? nodes->GetHeadPosition() : nullptr; position;) {
    auto* child = static_cast<CBrowsableObj*>(nodes->GetNext(position));
    if (child->GetNodes()) deepest = std::max(deepest, 1 + Depth(child));
  }
  return deepest;
}

TEST(GroupObjTest, DefaultsAndDeepCopiesAtEveryDepth) {
  CGroupObj fresh;
  EXPECT_EQ(fresh.m_Type, CNodeObj::kGroupNode);
  EXPECT_EQ(fresh.m_PlatformMask, 0xFFFFFFFFu);
  EXPECT_EQ(fresh.m_Left + fresh.m_Top + fresh.m_Right + fresh.m_Bottom + fresh.m_ZOrder, 0);
  EXPECT_TRUE(fresh.GetNodes()->IsEmpty());
  EXPECT_EQ(fresh.OnProperties(nullptr, 0, 0), 2);

  auto* source = new CGroupObj("Tools", nullptr);
  source->m_Left = -10;
  source->m_Bottom = 480;
  source->m_ZOrder = 3;
  source->m_PlatformMask = 0x14;
  source->AddRecipient(new CNetworkObj("users", nullptr));
  auto* item = new CItemObj("Editor", nullptr);
  item->SetOrdinal(7);
  source->AddNode(item);
  auto* target = new CTargetObj;
  target->SetName("C:\\bin\\edit.exe");
  item->AddTarget(target);
  CGroupObj* inner = AddNamed<CGroupObj>(source, "Inner");
  AddNamed<CGroupObj>(inner, "Deepest");
  AddNamed<CNodeObj>(inner, "plain");

  auto* copy = new CGroupObj(*source);
  EXPECT_EQ(Shape(copy), "Tools(Editor,Inner(Deepest,plain))");
  EXPECT_EQ(copy->m_Left, -10);
  EXPECT_EQ(copy->m_Bottom, 480);
  EXPECT_EQ(copy->m_ZOrder, 3);
  EXPECT_EQ(copy->m_PlatformMask, 0x14u);
  EXPECT_EQ(copy->GetRights()->GetCount(), 1);
  auto* copied_item = static_cast<CItemObj*>(copy->GetNodes()->GetHead());
  EXPECT_NE(copied_item, item);
  EXPECT_EQ(copied_item->GetOrdinal(), 7);
  EXPECT_EQ(copied_item->GetTargets()->GetCount(), 1);
  EXPECT_TRUE(LinksAreSound(copy));
  // Each child is copied as what it is, at every depth.
  auto* copied_inner = static_cast<CBrowsableObj*>(copy->GetNodes()->GetTail());
  EXPECT_TRUE(copied_item->IsKindOf(RUNTIME_CLASS(CItemObj)));
  EXPECT_TRUE(copied_inner->IsKindOf(RUNTIME_CLASS(CGroupObj)));
  EXPECT_TRUE(static_cast<CBrowsableObj*>(copied_inner->GetNodes()->GetHead())->IsKindOf(RUNTIME_CLASS(CGroupObj)));
  EXPECT_FALSE(static_cast<CBrowsableObj*>(copied_inner->GetNodes()->GetTail())->IsKindOf(RUNTIME_CLASS(CItemObj)));

  delete copy;  // the source keeps all of its own
  EXPECT_EQ(Shape(source), "Tools(Editor,Inner(Deepest,plain))");
  EXPECT_EQ(item->GetTargets()->GetCount(), 1);
  delete source;
}

TEST(GroupObjTest, DefaultGroupsCanNeitherBeDeletedRenamedNorDragged) {
  struct Case {
    const char* name;
    BOOL is_default;
  };
  for (const Case& c : {Case{"Startup", TRUE}, Case{"wrapup", TRUE}, Case{"DESKTOP", TRUE}, Case{"Personal", TRUE},
                        Case{"Accessories", FALSE}, Case{"Startup ", FALSE}}) {
    CGroupObj group(c.name, nullptr);
    EXPECT_EQ(group.IsDefaultGroup(), c.is_default) << c.name;
    EXPECT_EQ(group.IsDeleteable(), !c.is_default) << c.name;
    EXPECT_EQ(group.IsNameEditable(), !c.is_default) << c.name;
    EXPECT_EQ(group.IsDraggable(), !c.is_default) << c.name;
  }
}

TEST(GroupObjTest, ArchiveRoundTripRebuildsTheSubtree) {
  CGroupObj source("Tools", nullptr);
  source.SetId(4);
  source.m_Left = -1;
  source.m_Top = 2;
  source.m_Right = 3;
  source.m_Bottom = 4;
  source.m_ZOrder = 5;
  source.m_PlatformMask = 6;
  source.AddRecipient(new CNetworkObj("users", nullptr));
  CGroupObj* inner = AddNamed<CGroupObj>(&source, "Inner");
  AddNamed<CItemObj>(inner, "Editor");
  AddNamed<CItemObj>(&source, "Viewer");

  std::unique_ptr<CGroupObj> loaded = test::ArchiveCopy(source);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetId(), 4u);
  EXPECT_EQ(Shape(loaded.get()), "Tools(Inner(Editor),Viewer)");
  EXPECT_EQ(std::vector<LONG>({loaded->m_Left, loaded->m_Top, loaded->m_Right, loaded->m_Bottom, loaded->m_ZOrder}),
            std::vector<LONG>({-1, 2, 3, 4, 5}));
  EXPECT_EQ(loaded->m_PlatformMask, 6u);
  EXPECT_EQ(loaded->GetRights()->GetCount(), 1);
  EXPECT_TRUE(LinksAreSound(loaded.get()));

  // A configuration is the root of a tree: an archive that puts one inside a group is refused.
  source.AddNode(new CConfigurationObj);
  try {
    test::ArchiveCopy(source);
    ADD_FAILURE() << "the archive loaded";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::badClass);
  }
}

TEST(GroupObjTest, ExportWritesTheGroupBlockAroundItsChildren) {
  CGroupObj group("Tools", nullptr);
  group.SetOrdinal(1);
  group.m_Left = -5;
  group.m_Top = 6;
  group.m_Right = 7;
  group.m_Bottom = 8;
  group.m_ZOrder = 9;
  CMemFile file;
  group.Export(file, 2);
  EXPECT_EQ(test::ReportText(file),
            "  Begin Group\r\n"
            "    Name: Tools\r\n"
            "    Ordinal: 1\r\n"
            "    Object Type: Group\r\n"
            "    Description: \r\n"
            "    Show Mode: 1\r\n"
            "    Network Mask: 0\r\n"
            "    Icon Path: \r\n"
            "    Icon Index: 0\r\n"
            "    Hot Key: 0\r\n"
            "    Help Text: \r\n"
            "    Image Index: 0\r\n"
            "    Platform Mask: -1\r\n"
            "    Left Coordinate: -5\r\n"
            "    Right Coordinate: 7\r\n"
            "    Top Coordinate: 6\r\n"
            "    Bottom Coordinate: 8\r\n"
            "    Z Order: 9\r\n"
            "  End Group\r\n");

  // Children, then recipients, each two spaces further in at every level.
  CGroupObj* inner = AddNamed<CGroupObj>(&group, "Inner");
  AddNamed<CItemObj>(inner, "Editor");
  group.AddRecipient(new CNetworkObj("users", nullptr));
  CMemFile nested;
  group.Export(nested, 0);
  std::vector<std::string> blocks;
  const std::string text = test::ReportText(nested);
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    if (line.find("Begin ") != std::string::npos || line.find("End ") != std::string::npos) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"Begin Group", "  Begin Group", "    Begin Item: Editor", "    End Item",
                                              "  End Group", "  Begin Recipients", "  End Recipients", "End Group"}));
}

class GroupObjStoreTest : public test::ModelStoreTest {
 protected:
  ~GroupObjStoreTest() override { delete application_; }

  // Root(A, Sub(Deep(D1), S1), B): items with one target of a pooled application and one
  // recipient each.
  std::unique_ptr<CGroupObj> SampleTree(const std::string& root_name) {
    if (!application_) {
      application_ = new CApplicationObj;
      application_->SetName("Editor");
      auto* target = new CTargetObj;
      target->SetName("C:\\bin\\edit.exe");
      application_->AddTarget(target);
      application_->Append(&database_);
    }
    auto root = std::make_unique<CGroupObj>(root_name.c_str(), nullptr);
    root->m_Right = 640;
    AddItem(root.get(), "A");
    CGroupObj* sub = AddNamed<CGroupObj>(root.get(), "Sub");
    sub->m_PlatformMask = 0x10;
    AddItem(AddNamed<CGroupObj>(sub, "Deep"), "D1");
    AddItem(sub, "S1");
    AddItem(root.get(), "B");
    return root;
  }
  CItemObj* AddItem(CGroupObj* group, const char* name) {
    auto* item = new CItemObj(*application_, 1);
    item->SetName(name);
    item->AddRecipient(new CNetworkObj((std::string(name) + " users").c_str(), nullptr));
    group->AddNode(item);
    return item;
  }
  template <typename Node>
  static Node* Child(CBrowsableObj* owner, const char* name) {
    return static_cast<Node*>(owner->Find(name, nullptr));  // the sample trees use each name once
  }
  // Takes `node` out of its group and deletes it, as an editor does.
  static void DeleteInMemory(CBrowsableObj* node) {
    CObList* siblings = node->GetParent()->GetNodes();
    siblings->RemoveAt(siblings->Find(node));
    delete node;
  }
  static void MoveInMemory(CNodeObj* node, CGroupObj* to) {
    CObList* siblings = node->GetParent()->GetNodes();
    siblings->RemoveAt(siblings->Find(node));
    to->AddNode(node);
  }
  // Every row of the tables a tree writes to.
  std::map<std::string, std::vector<test::Row>> TreeTables() {
    std::map<std::string, std::vector<test::Row>> tables;
    for (const char* table : {"Nodes", "Groups", "Items", "Links", "Rights"}) tables[table] = AllRows(table);
    return tables;
  }
  // `tables` without the rows of the nodes `ids` (their own rows and the rows they own).
  static std::map<std::string, std::vector<test::Row>> Without(std::map<std::string, std::vector<test::Row>> tables,
                                                                const std::vector<DWORD>& ids) {
    auto owned = [&](const test::Row& row, const char* field) {
      return std::find(ids.begin(), ids.end(), std::stoul(row.at(field))) != ids.end();
    };
    for (auto& [table, rows] : tables) {
      const char* field = table == "Links" || table == "Rights" ? "OwnerId" : "Id";
      if (table == "Links") {
        // Links rows of applications (Type 1) are the pool's.
        std::erase_if(rows, [&](const test::Row& row) { return row.at("Type") == "0" && owned(row, field); });
      } else {
        std::erase_if(rows, [&](const test::Row& row) { return owned(row, field); });
      }
    }
    return tables;
  }
  std::vector<test::Row> NodesRow(DWORD id) { return RowsWithKey("Nodes", 11, "Id", id); }
  std::vector<test::Row> GroupsRow(DWORD id) { return RowsWithKey("Groups", 13, "Id", id); }

  CApplicationObj* application_ = nullptr;
};

TEST_P(GroupObjStoreTest, AppendAndRestoreKeepTheWholeSubtreeInTheStoredOrder) {
  std::unique_ptr<CGroupObj> root = SampleTree("Root");
  // Ordinals that do not follow the list: the restore keeps the stored order and the ordinals.
  const std::vector<WORD> ordinals = {5, 2, 9};
  POSITION position = root->GetNodes()->GetHeadPosition();
  for (WORD ordinal : ordinals) static_cast<CBrowsableObj*>(root->GetNodes()->GetNext(position))->SetOrdinal(ordinal);
  root->Append(&database_);
  ASSERT_TRUE(root->IsValid());
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  ASSERT_EQ(GroupsRow(root->GetId()).size(), 1u);
  EXPECT_EQ(GroupsRow(root->GetId())[0]["Right"], "640");
  EXPECT_EQ(NodesRow(Child<CGroupObj>(root.get(), "Deep")->GetId())[0]["ParentId"],
            std::to_string(Child<CGroupObj>(root.get(), "Sub")->GetId()));

  CGroupObj loaded;
  loaded.Restore(&database_, root->GetId());
  ASSERT_TRUE(loaded.IsValid());
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  EXPECT_EQ(Shape(&loaded), "Root(A,Sub(Deep(D1),S1),B)");
  EXPECT_TRUE(LinksAreSound(&loaded));
  std::vector<WORD> loaded_ordinals;
  for (POSITION at = loaded.GetNodes()->GetHeadPosition(); at;) {
    loaded_ordinals.push_back(static_cast<CBrowsableObj*>(loaded.GetNodes()->GetNext(at))->GetOrdinal());
  }
  EXPECT_EQ(loaded_ordinals, ordinals);
  EXPECT_EQ(loaded.m_Right, 640);
  EXPECT_EQ(Child<CGroupObj>(&loaded, "Sub")->m_PlatformMask, 0x10u);
  auto* d1 = Child<CItemObj>(&loaded, "D1");
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->GetTargets()->GetCount(), 1);
  EXPECT_EQ(d1->GetRights()->GetCount(), 1);

  CGroupObj missing;
  missing.Restore(&database_, 4040);
  EXPECT_FALSE(missing.IsValid());
}

TEST_P(GroupObjStoreTest, SaveAfterDeletingInMemoryRemovesExactlyTheDeletedRows) {
  struct Case {
    const char* deleted;
    std::vector<const char*> gone;  // the nodes whose rows must go
  };
  const std::vector<Case> cases = {
      {"A", {"A"}},                          // an item at the top
      {"D1", {"D1"}},                        // an item two levels down
      {"Sub", {"Sub", "Deep", "D1", "S1"}},  // a subgroup with everything below it
      {"Deep", {"Deep", "D1"}},              // a group one level down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    std::unique_ptr<CGroupObj> root = SampleTree(std::string("Root of ") + c.deleted);
    root->Append(&database_);
    std::vector<DWORD> gone;
    for (const char* name : c.gone) gone.push_back(static_cast<CBrowsableObj*>(root->Find(name, nullptr))->GetId());
    const auto before = TreeTables();

    DeleteInMemory(root->Find(c.deleted, nullptr));
    root->Save(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    EXPECT_EQ(TreeTables(), Without(before, gone));
  }
  EXPECT_EQ(AllRows("Targets").size(), 1u);  // the pool's rows are not the tree's
}

TEST_P(GroupObjStoreTest, ChildGroupWithoutItsGroupsRowIsDroppedAlone) {
  std::unique_ptr<CGroupObj> root = SampleTree("Root");
  root->Append(&database_);
  ASSERT_TRUE(DeleteRow("Groups", 13, "Id", Child<CGroupObj>(root.get(), "Sub")->GetId()));
  CGroupObj loaded;
  loaded.Restore(&database_, root->GetId());
  EXPECT_EQ(Shape(&loaded), "Root(A,B)");
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
}

TEST_P(GroupObjStoreTest, SaveWritesAMissingRowAloneAndNeverASecondOne) {
  for (const char* table : {"Groups", "Nodes"}) {
    SCOPED_TRACE(table);
    std::unique_ptr<CGroupObj> root = SampleTree(std::string("Root without ") + table);
    root->Append(&database_);
    const DWORD sub = Child<CGroupObj>(root.get(), "Sub")->GetId();
    const size_t nodes = AllRows("Nodes").size(), groups = AllRows("Groups").size();
    ASSERT_TRUE(DeleteRow(table, std::string(table) == "Groups" ? 13 : 11, "Id", sub));

    root->Save(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    EXPECT_EQ(NodesRow(sub).size(), 1u);
    EXPECT_EQ(GroupsRow(sub).size(), 1u);
    EXPECT_EQ(AllRows("Nodes").size(), nodes);
    EXPECT_EQ(AllRows("Groups").size(), groups);
    // Siblings come back in the order of their rows; a row written again comes last.
    CGroupObj loaded;
    loaded.Restore(&database_, root->GetId());
    EXPECT_EQ(Shape(&loaded), std::string(table) == "Groups" ? "Root without Groups(A,Sub(Deep(D1),S1),B)"
                                                              : "Root without Nodes(A,B,Sub(Deep(D1),S1))");
  }
}

TEST_P(GroupObjStoreTest, ChildrenMovedBetweenGroupsKeepTheirRows) {
  std::unique_ptr<CGroupObj> root = SampleTree("Root");
  root->Append(&database_);
  const auto before = TreeTables();
  // One child moves into a group saved before the one it left, another into one saved after.
  auto* a = Child<CItemObj>(root.get(), "A");
  auto* deep = Child<CGroupObj>(root.get(), "Deep");
  MoveInMemory(a, deep);
  MoveInMemory(Child<CItemObj>(root.get(), "S1"), root.get());
  root->Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);

  const auto after = TreeTables();
  for (const char* table : {"Nodes", "Groups", "Items", "Links", "Rights"}) EXPECT_EQ(after.at(table).size(), before.at(table).size()) << table;
  EXPECT_EQ(NodesRow(a->GetId())[0]["ParentId"], std::to_string(deep->GetId()));
  // Moved rows keep their place in the stored order.
  CGroupObj loaded;
  loaded.Restore(&database_, root->GetId());
  EXPECT_EQ(Shape(&loaded), "Root(Sub(Deep(A,D1)),S1,B)");
}

TEST_P(GroupObjStoreTest, ASaveWhoseWalkOverChildRowsFailsStopsThereAndWritesNothingTwice) {
  constexpr DWORD kNodesByParent = 12;
  // The root's stored children are A, Sub and B: the walk fails at its seek, between two rows, or
  // on the step past the last one.
  for (int rows_before : {0, 1, 3}) {
    SCOPED_TRACE(rows_before);
    std::unique_ptr<CGroupObj> root = SampleTree("Root " + std::to_string(rows_before));
    root->Append(&database_);
    const auto before = TreeTables();
    for (const char* item : {"A", "D1", "S1", "B"}) Child<CItemObj>(root.get(), item)->m_Description = "changed";
    AddItem(root.get(), "New");

    test::ReadFailure failure(kNodesByParent, rows_before, kZdbIoError);
    CTavDatabase database;
    ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
    root->Save(&database);
    ASSERT_TRUE(failure.happened());
    // The failure is told, and the save stopped there: the stored children are unknown, so nothing
    // more is written (a child written now could get a second row).
    EXPECT_EQ(database.GetLastError(), kZdbIoError);
    EXPECT_EQ(TreeTables(), before);

    root->Save(&database);  // the read goes through now
    EXPECT_EQ(database.GetLastError(), kZdbOk);
    const auto after = TreeTables();
    EXPECT_EQ(after.at("Nodes").size(), before.at("Nodes").size() + 1);
    EXPECT_EQ(NodesRow(Child<CItemObj>(root.get(), "A")->GetId())[0]["Description"], "changed");
  }
}

class DamagedTreeTest : public GroupObjStoreTest {
 protected:
  // A group's Nodes and Groups rows written directly.
  void AddGroupRows(DWORD id, DWORD parent, const std::string& name) {
    AddRow("Nodes", {{"Id", std::to_string(id)}, {"ParentId", std::to_string(parent)}, {"Type", "0"}, {"Name", name}});
    AddRow("Groups", {{"Id", std::to_string(id)}});
  }
};

TEST_P(DamagedTreeTest, ParentIdCyclesArePassedOverWithAClearFailure) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;  // id, parent, name
    std::string shape;                           // what the restore of group 1 keeps
  };
  const std::vector<Case> cases = {
      {"a group that is its own parent", {{"1", "1", "Loop"}, {"2", "1", "Child"}, {"3", "2", "Grandchild"}},
       "Loop(Child(Grandchild))"},
      {"a group whose child is its parent", {{"1", "3", "Top"}, {"2", "1", "Middle"}, {"3", "2", "Bottom"}},
       "Top(Middle(Bottom))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const test::Row& row : AllRows("Nodes")) DeleteRow("Nodes", 11, "Id", std::stoul(row.at("Id")));
    for (const test::Row& row : AllRows("Groups")) DeleteRow("Groups", 13, "Id", std::stoul(row.at("Id")));
    for (const auto& row : c.rows) AddGroupRows(std::stoul(row[0]), std::stoul(row[1]), row[2]);

    CGroupObj loaded;
    loaded.Restore(&database_, 1);
    EXPECT_EQ(database_.GetLastError(), kZdbDamaged);
    EXPECT_EQ(Shape(&loaded), c.shape);
    EXPECT_TRUE(LinksAreSound(&loaded));

    // What was read saves soundly: the group's own rows are never taken for a deleted child.
    loaded.Save(&database_);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);
    EXPECT_EQ(AllRows("Nodes").size(), c.rows.size());
    CGroupObj again;
    again.Restore(&database_, 1);
    EXPECT_EQ(database_.GetLastError(), kZdbOk);  // the save rewrote the parent links
    EXPECT_EQ(Shape(&again), c.shape);
  }
}

TEST_P(DamagedTreeTest, TreesDeeperThanTheBoundAreCutWithAClearFailure) {
  constexpr DWORD kLevels = 300;
  for (DWORD id = 1; id <= kLevels; ++id) AddGroupRows(id, id - 1, "level " + std::to_string(id));
  CGroupObj loaded;
  loaded.Restore(&database_, 1);
  EXPECT_EQ(database_.GetLastError(), kZdbDamaged);
  EXPECT_EQ(Depth(&loaded), CGroupObj::kMaxTreeDepth);
  EXPECT_TRUE(LinksAreSound(&loaded));

  CGroupObj top;
  top.SetId(1);
  top.Remove(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbDamaged);
  EXPECT_EQ(AllRows("Nodes").size(), kLevels - CGroupObj::kMaxTreeDepth - 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, GroupObjStoreTest, test::AllBackends(), test::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, DamagedTreeTest, test::AllBackends(), test::BackendName);

}  // namespace

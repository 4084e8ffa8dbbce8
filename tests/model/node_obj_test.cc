// Nodes: defaults, copies, editor queries, hot keys, icons, archive and report forms, and the
// Nodes and Rights rows they keep.
#include <gtest/gtest.h>

#include <string>

#include "support/model_store.h"
#include "tavobj/item_obj.h"
#include "tavobj/network_obj.h"
#include "tavobj/node_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/platform/icon.h"

namespace {

// A node with a node list, standing in for a group.
class Folder : public CNodeObj {
 public:
  // Overriding GetNodes with a list of its own makes this node a container that AddNode and
  // FindHotKey can walk; a plain CNodeObj returns null there, as the defaults test checks.
  explicit Folder(const char* name = "") : CNodeObj(name, nullptr) {}
  // The tests hand children to AddNode as objects made with new and never delete them, so the list
  // is emptied here when the folder goes out of scope.
  ~Folder() override { EmptyList(&nodes_); }
  CObList* GetNodes() override { return &nodes_; }

 private:
  CObList nodes_;
};

// Sets the hot key before the node is added and returns the node, so a call can be used in an
// expression and cast back to its own type.
CNodeObj* AddWithHotKey(CBrowsableObj* owner, CNodeObj* node, DWORD hot_key) {
  node->m_HotKey = hot_key;
  owner->AddNode(node);
  return node;
}

// A fresh node has zero type, mask, icon, hot key and image, a show mode of 1, no recipients and
// no child list; a copy carries every field and a recipient list of its own.
TEST(NodeObjTest, DefaultsAndDeepCopy) {
  CNodeObj fresh;
  EXPECT_EQ(fresh.m_Type, 0);
  EXPECT_EQ(fresh.m_ShowMode, 1u);
  EXPECT_EQ(fresh.m_NetworkMask, 0);
  EXPECT_EQ(fresh.m_IconIndex, 0);
  EXPECT_EQ(fresh.m_HotKey, 0u);
  EXPECT_EQ(fresh.m_ImageIndex, 0);
  EXPECT_TRUE(fresh.GetRights()->IsEmpty());
  EXPECT_EQ(fresh.GetNodes(), nullptr);
  // A plain node accepts any start menu name and reports TRUE.
  EXPECT_EQ(fresh.PopulateStartMenu("any"), TRUE);

  CNodeObj original("node", nullptr);
  original.m_Description = "about";
  original.m_NetworkMask = 7;
  original.m_ImageIndex = 4;
  original.m_IconPath = "C:\\icons\\a.ico";
  original.AddRecipient(new CNetworkObj("first", nullptr));
  original.AddRecipient(new CNetworkObj("second", nullptr));
  CNodeObj copy(original);
  EXPECT_EQ(copy.m_Description, "about");
  EXPECT_EQ(copy.m_NetworkMask, 7);
  EXPECT_EQ(copy.m_ImageIndex, 4);
  EXPECT_EQ(copy.m_IconPath, "C:\\icons\\a.ico");
  ASSERT_EQ(copy.GetRights()->GetCount(), 2);
  // The tail recipient carries ordinal 1, so recipients are numbered from zero in the order
  // AddRecipient saw them, and the copy keeps that numbering.
  auto* copied = static_cast<CNetworkObj*>(copy.GetRights()->GetTail());
  EXPECT_EQ(copied->GetName(), "second");
  EXPECT_EQ(copied->GetOrdinal(), 1);
  EXPECT_EQ(copied->GetParent(), &copy);  // its own recipients, not the original's
  // Each copied recipient is a distinct object from the original's.
  EXPECT_NE(copied, original.GetRights()->GetTail());
}

// Each of the four editor queries gives the same answer for an item named like a default group as
// for a plain node.
TEST(NodeObjTest, EditorQueriesOfItemsAndPlainNodes) {
  // Only groups can be default groups: an item or a plain node named like one is an ordinary node.
  CItemObj startup("Startup", nullptr);
  CNodeObj desktop("desktop", nullptr);
  // The item is cast so that the initializer list holds a single element type.
  for (CNodeObj* node : {static_cast<CNodeObj*>(&startup), &desktop}) {
    EXPECT_FALSE(node->IsDefaultGroup()) << node->GetName().c_str();
    EXPECT_TRUE(node->IsDeleteable()) << node->GetName().c_str();
    EXPECT_TRUE(node->IsNameEditable()) << node->GetName().c_str();
    EXPECT_TRUE(node->IsDraggable()) << node->GetName().c_str();
  }
}

// Tree built here: root holds inner then later, and inner holds deep. Both deep and later carry
// the same key, and the search descends into inner before moving on to later, so deep is found
// first.
TEST(NodeObjTest, FindHotKeyReturnsTheFirstOwnerInPreOrder) {
  Folder root("root");
  auto* inner = static_cast<Folder*>(AddWithHotKey(&root, new Folder("inner"), 0));
  CNodeObj* deep = AddWithHotKey(inner, new CItemObj("deep", nullptr), 0x0641);
  CNodeObj* later = AddWithHotKey(&root, new CItemObj("later", nullptr), 0x0641);
  EXPECT_EQ(root.FindHotKey(0x0641), deep);
  EXPECT_EQ(root.FindHotKey(0x0999), nullptr);
  // A leaf searched directly finds itself.
  EXPECT_EQ(later->FindHotKey(0x0641), later);
  root.m_HotKey = 0x0641;
  EXPECT_EQ(root.FindHotKey(0x0641), &root);  // the node itself comes first
}

// A failed load is not remembered as a failure, while a successful one is: the same handle comes
// back on the next call. Argument 1 gives the 16-pixel form and 0 the 32-pixel form.
TEST(NodeObjTest, IconLoadsFromTheIconPathAndIsCached) {
  CNodeObj node("node", nullptr);
  EXPECT_EQ(node.GetIcon(0), nullptr);  // no icon path
  node.m_IconPath = test::DataFile("exe/missing.ico").c_str();
  EXPECT_EQ(node.GetIcon(1), nullptr);
  node.m_IconPath = test::DataFile("exe/app.ico").c_str();
  HICON small = node.GetIcon(1);  // the path is tried again on the next call
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->width, 16);
  EXPECT_EQ(node.GetIcon(1), small);
  HICON large = node.GetIcon(0);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->width, 32);
}

// Every archived field, recipients included, comes back after a write and read through an
// in-memory file.
TEST(NodeObjTest, ArchiveRoundTripKeepsEveryFieldAndRelinksRecipients) {
  CNodeObj original("node", nullptr);
  original.SetId(9);
  original.SetOrdinal(3);
  original.m_Type = 1;
  original.m_Description = "about";
  original.m_ShowMode = 3;
  original.m_NetworkMask = 0x8001;
  original.m_IconPath = "D:\\icons\\x.ico";
  original.m_IconIndex = 2;
  original.m_HotKey = 0x0654;
  original.m_HelpText = "help";
  original.AddRecipient(new CNetworkObj("user", nullptr));
  // The storing archive lives in an inner scope so it is closed, and its buffer written to the
  // file, before the file is rewound for loading.
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  CObject* object = archive.ReadObject(RUNTIME_CLASS(CNodeObj));
  ASSERT_NE(object, nullptr);
  auto* loaded = static_cast<CNodeObj*>(object);
  EXPECT_EQ(loaded->GetId(), 9u);
  EXPECT_EQ(loaded->GetOrdinal(), 3);
  EXPECT_EQ(loaded->m_Type, 1);
  EXPECT_EQ(loaded->m_Description, "about");
  EXPECT_EQ(loaded->m_ShowMode, 3u);
  EXPECT_EQ(loaded->m_NetworkMask, 0x8001);
  EXPECT_EQ(loaded->m_IconPath, "D:\\icons\\x.ico");
  EXPECT_EQ(loaded->m_IconIndex, 2);
  EXPECT_EQ(loaded->m_HotKey, 0x0654u);
  EXPECT_EQ(loaded->m_HelpText, "help");
  ASSERT_EQ(loaded->GetRights()->GetCount(), 1);
  // The loaded recipient points back to the loaded node, not to the node that was written.
  EXPECT_EQ(static_cast<CNetworkObj*>(loaded->GetRights()->GetHead())->GetParent(), loaded);
  // ReadObject allocates the node; the test owns it.
  delete loaded;
}

// Putting an item straight into the rights list through AddTail skips AddRecipient, so the archive
// holds an object of a class that does not belong there.
TEST(NodeObjTest, ArchiveWithAnObjectOfTheWrongClassInTheRightsFailsCleanly) {
  // A node whose rights list holds an item: the class tag is checked before anything is trusted.
  CNodeObj original("node", nullptr);
  original.GetRights()->AddTail(new CItemObj("not a recipient", nullptr));
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  try {
    // The delete sits inside the try so that, if loading ever succeeds, the object is freed before
    // the failure is reported.
    delete archive.ReadObject(RUNTIME_CLASS(CNodeObj));
    ADD_FAILURE() << "the archive loaded";
  } catch (const CArchiveException& failure) {
    EXPECT_EQ(failure.m_cause, CArchiveException::badClass);
  }
}

TEST(NodeObjTest, ExportWritesTheNodeLines) {
  CNodeObj node("Tools", nullptr);
  node.SetOrdinal(2);
  node.m_Description = "the tools";
  node.m_ShowMode = 3;
  node.m_NetworkMask = 65535;
  node.m_IconPath = "C:\\x.ico";
  node.m_IconIndex = 1;
  // All bits set prints as -1, so the hot key is written as a signed number; a mask of 65535
  // prints unsigned.
  node.m_HotKey = 0xFFFFFFFF;
  node.m_HelpText = "press";
  node.m_ImageIndex = 5;
  CMemFile file;
  // An indent of 4 puts four spaces before every line; type 0 prints as Group.
  node.Export(file, 4);
  EXPECT_EQ(test::ReportText(file),
            "    Name: Tools\r\n"
            "    Ordinal: 2\r\n"
            "    Object Type: Group\r\n"
            "    Description: the tools\r\n"
            "    Show Mode: 3\r\n"
            "    Network Mask: 65535\r\n"
            "    Icon Path: C:\\x.ico\r\n"
            "    Icon Index: 1\r\n"
            "    Hot Key: -1\r\n"
            "    Help Text: press\r\n"
            "    Image Index: 5\r\n");
  // Any type but 0 is an item.
  for (WORD type : {1, 2, 77}) {
    // Three nonzero types, one of them far outside the two seen above, all print as Item.
    node.m_Type = type;
    CMemFile typed;
    node.Export(typed, 0);
    EXPECT_NE(test::ReportText(typed).find("Object Type: Item\r\n"), std::string::npos) << type;
  }
}

// Each helper returns the rows of one table whose key column equals the given id.
class NodeObjStoreTest : public test::ModelStoreTest {
 protected:
  std::vector<test::Row> RightsOf(DWORD node_id) { return RowsWithKey("Rights", 8, "OwnerId", node_id); }
  std::vector<test::Row> NodeRow(DWORD id) { return RowsWithKey("Nodes", 11, "Id", id); }
};

// Append writes the node's row and one row per recipient; Restore reads them back into another
// node.
TEST_P(NodeObjStoreTest, AppendAndRestoreKeepTheRowAndTheRecipients) {
  Folder parent("parent");
  parent.SetId(40);
  auto* node = new CNodeObj("node", nullptr);
  parent.AddNode(node);
  node->m_Description = "about";
  node->m_ShowMode = 7;
  // The mask is set to a nonzero value here only to show below that the row holds 0 and a restored
  // node gets 0.
  node->m_NetworkMask = 3;  // never stored
  node->m_IconPath = "C:\\icons\\a.ico";
  node->m_IconIndex = 4;
  node->m_HotKey = 0x0241;
  node->m_HelpText = "help";
  node->AddRecipient(new CNetworkObj("first", nullptr));
  node->AddRecipient(new CNetworkObj("second", nullptr));
  node->Append(&database_);
  ASSERT_TRUE(node->IsValid());

  std::vector<test::Row> row = NodeRow(node->GetId());
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0]["ParentId"], "40");
  // Neither a configuration nor an ordinal was set on the node, so both columns hold 0.
  EXPECT_EQ(row[0]["ConfigId"], "0");
  EXPECT_EQ(row[0]["Ordinal"], "0");
  EXPECT_EQ(row[0]["NetworkMask"], "0");

  Folder other("other");
  auto* loaded = new CNodeObj;
  other.AddNode(loaded);
  // The node is already inside other before Restore, which keeps that link.
  loaded->Restore(&database_, node->GetId());
  ASSERT_TRUE(loaded->IsValid());
  EXPECT_EQ(loaded->GetName(), "node");
  EXPECT_EQ(loaded->m_Description, "about");
  EXPECT_EQ(loaded->m_ShowMode, 7u);
  EXPECT_EQ(loaded->m_NetworkMask, 0);
  EXPECT_EQ(loaded->m_IconPath, "C:\\icons\\a.ico");
  EXPECT_EQ(loaded->m_IconIndex, 4);
  EXPECT_EQ(loaded->m_HotKey, 0x0241u);
  EXPECT_EQ(loaded->m_HelpText, "help");
  EXPECT_EQ(loaded->GetParent(), &other);  // the stored ParentId does not move it
  ASSERT_EQ(loaded->GetRights()->GetCount(), 2);
  auto* first = static_cast<CNetworkObj*>(loaded->GetRights()->GetHead());
  EXPECT_EQ(first->GetName(), "first");
  EXPECT_EQ(first->GetParent(), loaded);

  // An id with no row leaves the node invalid.
  CNodeObj missing;
  missing.Restore(&database_, 4242);
  EXPECT_FALSE(missing.IsValid());
}

// Row order by Id: keep, drop, theirs, also kept. The walk over the first node's rows must step
// past theirs without deleting it or stopping there, so that also kept is still reached and
// updated.
TEST_P(NodeObjStoreTest, SaveDeletesExactlyTheRemovedRecipientsRowAndAppendsNewOnes) {
  CNodeObj node("node", nullptr);
  for (const char* name : {"keep", "drop"}) node.AddRecipient(new CNetworkObj(name, nullptr));
  node.Append(&database_);
  // A second node's recipient, whose row lies between the first node's rows in Id order, must
  // survive the first node's save, and must not end its walk early.
  CNodeObj neighbour("neighbour", nullptr);
  neighbour.AddRecipient(new CNetworkObj("theirs", nullptr));
  neighbour.Append(&database_);
  node.AddRecipient(new CNetworkObj("also kept", nullptr));
  node.Save(&database_);

  CObList* rights = node.GetRights();
  // The list holds keep, drop, also kept, so index 1 is drop.
  POSITION drop = rights->FindIndex(1);
  delete rights->GetAt(drop);
  rights->RemoveAt(drop);
  static_cast<CNetworkObj*>(rights->GetHead())->m_Site = "changed";
  static_cast<CNetworkObj*>(rights->GetTail())->m_Site = "changed too";
  node.AddRecipient(new CNetworkObj("new", nullptr));
  node.m_Description = "saved";
  node.Save(&database_);

  std::vector<test::Row> rows = RightsOf(node.GetId());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["Name"], "keep");
  EXPECT_EQ(rows[0]["Site"], "changed");
  EXPECT_EQ(rows[1]["Name"], "also kept");
  EXPECT_EQ(rows[1]["Site"], "changed too");
  EXPECT_EQ(rows[2]["Name"], "new");
  EXPECT_EQ(RightsOf(neighbour.GetId()).size(), 1u);
  EXPECT_EQ(NodeRow(node.GetId())[0]["Description"], "saved");
  // Only node and neighbour have rows: repeated saves update the node row rather than adding one.
  EXPECT_EQ(AllRows("Nodes").size(), 2u);
}

// The first Save finds no row and appends; the second finds one and updates it, so each table
// holds one row for the node.
TEST_P(NodeObjStoreTest, SaveOfANodeWithoutARowAppendsIt) {
  CNodeObj node("node", nullptr);
  node.AddRecipient(new CNetworkObj("user", nullptr));
  node.Save(&database_);
  ASSERT_TRUE(node.IsValid());
  node.Save(&database_);
  EXPECT_EQ(NodeRow(node.GetId()).size(), 1u);
  EXPECT_EQ(RightsOf(node.GetId()).size(), 1u);
}

// Remove deletes the node row and its recipient rows, touches other's rows and leaves the objects
// in memory alone.
TEST_P(NodeObjStoreTest, RemoveDeletesTheRowAndTheRecipientsRowsOnly) {
  CNodeObj node("node", nullptr), other("other", nullptr);
  node.AddRecipient(new CNetworkObj("a", nullptr));
  node.AddRecipient(new CNetworkObj("b", nullptr));
  other.AddRecipient(new CNetworkObj("c", nullptr));
  node.Append(&database_);
  other.Append(&database_);
  node.Remove(&database_);
  EXPECT_TRUE(NodeRow(node.GetId()).empty());
  EXPECT_TRUE(RightsOf(node.GetId()).empty());
  EXPECT_EQ(RightsOf(other.GetId()).size(), 1u);
  EXPECT_EQ(node.GetRights()->GetCount(), 2);  // the objects in memory stay

  // Removing a node that was never appended deletes nothing, leaving only other's row.
  CNodeObj never_stored("ghost", nullptr);
  never_stored.Remove(&database_);
  EXPECT_EQ(AllRows("Nodes").size(), 1u);
}

TEST_P(NodeObjStoreTest, RemoveOnAReadOnlyStoreEndsAndChangesNothing) {
  // The rights are deleted one by one until none is found; a store that refuses every delete must
  // not keep that loop going.
  CNodeObj node("node", nullptr);
  node.AddRecipient(new CNetworkObj("a", nullptr));
  node.Append(&database_);
  // The writable connection is closed so the same file can be opened through a second handle that
  // refuses writes.
  database_.Close();
  CTavDatabase read_only;
  ASSERT_EQ(read_only.Open(StorePath().c_str(), 0, 1), 1);
  node.Remove(&read_only);
  node.m_Description = "changed";
  node.Save(&read_only);
  read_only.Close();
  // Reopened for writing only to check the store: the row still holds its empty description and
  // the one recipient row is still there.
  ASSERT_EQ(database_.Open(StorePath().c_str(), 0, 0), 1);
  ASSERT_EQ(NodeRow(node.GetId()).size(), 1u);
  EXPECT_EQ(NodeRow(node.GetId())[0]["Description"], "");
  EXPECT_EQ(RightsOf(node.GetId()).size(), 1u);
}

// The config maps a share to a folder under the test root and drive X to that share, so
// X:\icons\app.ico is written to the row as \\SERVER\APPS\icons\app.ico.
TEST_P(NodeObjStoreTest, IconPathOnANetworkDriveIsStoredInUncForm) {
  WritePlatformConfig("[Shares]\n\\\\SERVER\\APPS=" + root_.File("apps") + "\n[Connections]\nX=\\\\SERVER\\APPS\n");
  CNodeObj node("node", nullptr);
  node.m_IconPath = "X:\\icons\\app.ico";
  node.Append(&database_);
  EXPECT_EQ(NodeRow(node.GetId())[0]["IconPath"], "\\\\SERVER\\APPS\\icons\\app.ico");
}

// Every store test runs once for each backend that AllBackends lists.
INSTANTIATE_TEST_SUITE_P(Backends, NodeObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace

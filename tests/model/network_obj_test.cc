// Network recipients: defaults, copies, their Rights rows, archives and report blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/model_store.h"
#include "support/run_as_user.h"
#include "support/temp_dir.h"
#include "tavobj/network_obj.h"
#include "tavobj/platform/archive.h"
#include "tavobj/tav_database.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"

namespace {

// A node-like owner of recipients with an Id of its own.
class Owner : public CBrowsableObj {
 public:
  // The owner's id becomes a recipient's `OwnerId` when that recipient is appended. The destructor
  // empties the rights list this owner returns from `GetRights`.
  explicit Owner(DWORD id) { SetId(id); }
  ~Owner() override { EmptyList(&rights_); }
  CObList* GetRights() override { return &rights_; }

 private:
  CObList rights_;
};

void FillRecipient(CNetworkObj* recipient) {
  recipient->m_Type = CNetworkObj::kWorkstation;
  recipient->m_Server = "FS1";
  recipient->m_Site = "North";
  recipient->m_NetType = 3;
  recipient->m_Flags = 0x80000001;
  // The address bytes are 0xA0 plus their index, except byte 3, which is 0. That gives A0, A1, A2,
  // 00, A4 and so on. The zero checks that copying does not stop at the first zero byte.
  for (int i = 0; i < CNetworkObj::kAddressSize; ++i) recipient->m_Address[i] = static_cast<BYTE>(i == 3 ? 0 : 0xA0 + i);
}

void ExpectSameRecipient(const CNetworkObj& a, const CNetworkObj& b) {
  EXPECT_EQ(a.GetId(), b.GetId());
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetOrdinal(), b.GetOrdinal());
  EXPECT_EQ(a.m_Type, b.m_Type);
  EXPECT_EQ(a.m_Server, b.m_Server);
  EXPECT_EQ(a.m_Site, b.m_Site);
  EXPECT_EQ(a.m_NetType, b.m_NetType);
  EXPECT_EQ(a.m_Flags, b.m_Flags);
  // The address is compared byte by byte over its full size, not as a string, so bytes after a
  // zero are checked too.
  EXPECT_EQ(std::memcmp(a.m_Address, b.m_Address, CNetworkObj::kAddressSize), 0);
}

TEST(NetworkObjTest, DefaultsAndCopy) {
  CNetworkObj fresh;
  EXPECT_EQ(fresh.m_Type, 1);
  EXPECT_EQ(fresh.m_NetType, 1);
  EXPECT_EQ(fresh.m_Flags, 0u);
  EXPECT_TRUE(fresh.m_Server.IsEmpty());
  EXPECT_TRUE(fresh.m_Site.IsEmpty());
  for (BYTE byte : fresh.m_Address) EXPECT_EQ(byte, 0);
  EXPECT_STREQ(fresh.GetRuntimeClass()->m_lpszClassName, "CNetworkObj");
  // Creating the object from its class name shows the class is registered for dynamic creation, as
  // archive loading needs.
  CObject* created = CRuntimeClass::CreateObject("CNetworkObj");
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CBrowsableObj)));
  delete created;

  CNetworkObj original("user", nullptr);
  FillRecipient(&original);  // byte 3 is zero: the bytes after it must be copied too
  original.SetId(12);
  CNetworkObj copy(original);
  ExpectSameRecipient(copy, original);
}

TEST(NetworkObjTest, ArchiveRoundTrip) {
  CNetworkObj original("user", nullptr);
  FillRecipient(&original);
  original.SetId(77);
  original.SetOrdinal(4);
  CMemFile file;
  {
    CArchive archive(&file, CArchive::store);
    archive.WriteObject(&original);
  }
  file.SeekToBegin();
  CArchive archive(&file, CArchive::load);
  CObject* loaded = archive.ReadObject(RUNTIME_CLASS(CNetworkObj));
  ASSERT_NE(loaded, nullptr);
  ExpectSameRecipient(*static_cast<CNetworkObj*>(loaded), original);
  delete loaded;
}

// The address is written as one line of uppercase hex with no indent. That line has 26 bytes:
// "0A", then 24 pairs of "00" (the 48 zeros), then "FF" for byte 25. Type 9 is shown as "Unknown".
TEST(NetworkObjTest, ExportWritesTheRecipientBlock) {
  CNetworkObj recipient("Pat", nullptr);
  recipient.SetOrdinal(2);
  recipient.m_Type = 9;  // not a known kind
  recipient.m_Address[0] = 0x0A;
  recipient.m_Address[25] = 0xFF;
  recipient.m_Server = "FS1";
  recipient.m_Flags = 5;
  CMemFile file;
  recipient.Export(file, 2);
  std::string expected =
      "  Begin Recipients\r\n"
      "    Name: Pat\r\n"
      "    Ordinal: 2\r\n"
      "    Object Type: Unknown\r\n"
      "    Network Address:\r\n"
      "0A" + std::string(48, '0') + "FF\r\n"
      "    Server: FS1\r\n"
      "    Site: \r\n"
      "    Network Type: 1\r\n"
      "    Flags: 5\r\n"
      "  End Recipients\r\n";
  EXPECT_EQ(std::string(file.GetData().begin(), file.GetData().end()), expected);
}

class NetworkObjStoreTest : public test::ModelStoreTest {
 protected:
  // The OwnerId column of the Rights row with `id`, or -1 when there is no such row.
  long long OwnerOfRow(DWORD id) {
    CZelRecordset* rights = database_.GetRecordset("Rights");
    rights->GetFieldInfo("Id").SetValue(id);
    rights->SelectIndex(7);
    long long owner = rights->Seek("Id", 1) ? static_cast<long long>(rights->GetFieldInfo("OwnerId").AsDWord()) : -1;
    database_.ReleaseRecordset(rights);
    return owner;
  }
};

// An appended recipient takes its `OwnerId` from its parent's id, here 42. A recipient with no
// parent is stored with `OwnerId` 0 and still gets its own new id.
TEST_P(NetworkObjStoreTest, AppendTakesAFreshIdAndTheParentAsOwner) {
  Owner node(42);
  auto* recipient = new CNetworkObj("user", nullptr);
  node.AddRecipient(recipient);
  recipient->Append(&database_);
  ASSERT_TRUE(recipient->IsValid());
  EXPECT_EQ(OwnerOfRow(recipient->GetId()), 42);

  CNetworkObj orphan("nobody", nullptr);
  orphan.Append(&database_);
  ASSERT_TRUE(orphan.IsValid());
  EXPECT_NE(orphan.GetId(), recipient->GetId());
  EXPECT_EQ(OwnerOfRow(orphan.GetId()), 0);
}

TEST_P(NetworkObjStoreTest, RestoreReadsTheRowAndNeverTheOwner) {
  Owner node(42);
  auto* stored = new CNetworkObj("user", nullptr);
  FillRecipient(stored);
  node.AddRecipient(stored);
  stored->Append(&database_);

  Owner other(7);
  auto* loaded = new CNetworkObj;
  other.AddRecipient(loaded);
  loaded->Restore(&database_, stored->GetId());
  ExpectSameRecipient(*loaded, *stored);
  // Restore reads the fields but leaves the parent set by `AddRecipient`, so the object stays
  // under the owner it was given.
  EXPECT_EQ(loaded->GetParent(), &other);  // the row's OwnerId 42 does not move it

  CNetworkObj missing;
  missing.Restore(&database_, 4242);
  EXPECT_EQ(missing.GetId(), kUnassignedId);
  EXPECT_FALSE(missing.IsValid());
}

TEST_P(NetworkObjStoreTest, RestoreFromAStoreWithoutTheTableLeavesTheObjectInvalid) {
  CNetworkObj stored("user", nullptr);
  stored.Append(&database_);
  ASSERT_TRUE(stored.IsValid());
  database_.Close();

  // Nothing can be read, so the object must not claim the Id it was asked for.
  CNetworkObj closed;
  closed.Restore(&database_, stored.GetId());
  EXPECT_FALSE(closed.IsValid());
  CNetworkObj no_database;
  no_database.Restore(nullptr, stored.GetId());
  EXPECT_FALSE(no_database.IsValid());
}

TEST_P(NetworkObjStoreTest, SaveAndRemoveTouchOnlyTheirOwnRow) {
  CNetworkObj first("first", nullptr), second("second", nullptr);
  first.Append(&database_);
  second.Append(&database_);

  // The shared cursor is left on the second row; saving the first must not write there.
  first.m_Site = "changed";
  first.Save(&database_);
  CNetworkObj reread;
  reread.Restore(&database_, second.GetId());
  EXPECT_EQ(reread.GetName(), "second");
  reread.Restore(&database_, first.GetId());
  EXPECT_EQ(reread.m_Site, "changed");

  // A recipient that was never stored has no row to remove, and `Save` then appends it. That is
  // why two rows are left after `first` is removed: `second` and `never_stored`.
  CNetworkObj never_stored("ghost", nullptr);
  never_stored.Remove(&database_);  // deletes nothing
  never_stored.Save(&database_);    // a recipient without a row is appended
  EXPECT_TRUE(never_stored.IsValid());

  first.Remove(&database_);
  EXPECT_EQ(OwnerOfRow(first.GetId()), -1);
  EXPECT_EQ(OwnerOfRow(second.GetId()), 0);
  CZelRecordset* rights = database_.GetRecordset("Rights");
  EXPECT_EQ(rights->GetRecordCount(), 2);
  database_.ReleaseRecordset(rights);
}

TEST_P(NetworkObjStoreTest, ReadOnlyStoreWritesNothing) {
  CNetworkObj stored("user", nullptr);
  stored.Append(&database_);
  database_.Close();

  CTavDatabase read_only;
  // The third argument opens the store read-only, and `Open` returns 1 on success. `Save` and
  // `Remove` must then change nothing, so the row is still there and its site is still empty.
  ASSERT_EQ(read_only.Open(StorePath().c_str(), 0, 1), 1);
  stored.m_Site = "changed";
  stored.Save(&read_only);
  stored.Remove(&read_only);
  CNetworkObj reread;
  reread.Restore(&read_only, stored.GetId());
  EXPECT_TRUE(reread.IsValid());
  EXPECT_TRUE(reread.m_Site.IsEmpty());
}

TEST_P(NetworkObjStoreTest, RecipientWrittenByAnotherProcessReadsBackWhole) {
  database_.Close();
  std::string path = StorePath();
  // The child opens the store itself and appends one recipient. It returns 1 if the store cannot
  // be opened, 2 if the new id is not 1, and 0 otherwise. The parent closes its handle first and
  // reopens the store afterwards.
  int child_result = test::RunInChild([&path] {
    CTavDatabase database;
    if (!database.Open(path.c_str(), 0, 0)) return 1;
    Owner node(42);
    auto* recipient = new CNetworkObj("far user", nullptr);
    FillRecipient(recipient);
    node.AddRecipient(recipient);
    recipient->Append(&database);
    return recipient->GetId() == 1 ? 0 : 2;
  });
  ASSERT_EQ(child_result, 0);

  ASSERT_EQ(database_.Open(StorePath().c_str(), 0, 0), 1);
  CNetworkObj loaded;
  loaded.Restore(&database_, 1);
  CNetworkObj expected("far user", nullptr);
  FillRecipient(&expected);
  expected.SetId(1);
  // The child never set an ordinal, so the recipient read back is expected to have ordinal 0.
  expected.SetOrdinal(0);
  ExpectSameRecipient(loaded, expected);
  EXPECT_EQ(OwnerOfRow(1), 42);
}

INSTANTIATE_TEST_SUITE_P(Backends, NetworkObjStoreTest, test::AllBackends(), test::BackendName);

}  // namespace

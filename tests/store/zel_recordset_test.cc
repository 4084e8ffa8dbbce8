// CZelRecordset: opening, moving with its flags, seeking, and the record operations with field
// exchange.
#include <cstring>

#include "store/store_fixture.h"

namespace {

using test::PeopleRecordset;
using test::StoreTest;

// PeopleRecordset's bound members carry values both ways: Edit loads the current record into them,
// while Update and Seek take values from them. The fixture opens people_ on People in SetUp,
// AddPeople fills the table and CurrentId reads the current record's id through Edit. Some tests
// also take the cache's unbound recordset to show a seek on a field buffer, or move the database's
// own handle to another table under people_.
class RecordsetTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(people_.Open("People"), 1);
  }
  // Ids 1..count, all in group 1.
  void AddPeople(DWORD count) {
    // An ASSERT inside a helper returns only from the helper, so the test goes on after a failed
    // add.
    for (DWORD id = 1; id <= count; ++id) ASSERT_EQ(people_.AddPerson(id, 1, "person"), 1);
  }
  DWORD CurrentId() {
    // Edit loads the current record into the bound members and must succeed before m_Id is read.
    EXPECT_EQ(people_.Edit(), 1);
    return people_.m_Id;
  }

  // Built after the base class's db_, so the pointer passed in refers to a database that already
  // exists.
  PeopleRecordset people_{&db_};
};

TEST(RecordsetClosedTest, ClosedRecordsetReportsNoTable) {
  CZelRecordset closed;
  EXPECT_EQ(closed.IsOpen(), 0);
  // A default-constructed recordset reports -1 records and a placeholder name that IsOnTable does
  // not match.
  EXPECT_EQ(closed.GetRecordCount(), -1);
  EXPECT_EQ(closed.GetTableName(), "<Invalid>");
  EXPECT_EQ(closed.IsOnTable("<Invalid>"), 0);
  EXPECT_EQ(closed.Open("People"), 0);  // no database
  EXPECT_EQ(closed.MoveNext(), 0);
  EXPECT_EQ(closed.GetLastError(), kZdbInvalidHandle);
}

TEST_P(RecordsetTest, OpenSetsBofAndTheDefaultIndex) {
  EXPECT_EQ(people_.IsBOF(), 1);
  EXPECT_EQ(people_.IsEOF(), 0);
  EXPECT_EQ(people_.GetIndex(), test::kPeopleById);
  // People has 8 fields and 4 indexes in the sample schema.
  EXPECT_EQ(people_.GetNumFlds(), 8u);
  EXPECT_EQ(people_.GetNumIdxs(), 4u);
  PeopleRecordset by_number(&db_);
  // Table number 2 is Notes; IsOnTable needs the exact name, so a prefix or a null pointer does
  // not match.
  EXPECT_EQ(by_number.Open(static_cast<WORD>(2)), 1);
  EXPECT_EQ(by_number.GetTableName(), "Notes");
  EXPECT_NE(by_number.IsOnTable("Notes"), 0);
  EXPECT_EQ(by_number.IsOnTable("People"), 0);
  EXPECT_EQ(by_number.IsOnTable("Note"), 0);
  EXPECT_EQ(by_number.IsOnTable(nullptr), 0);
  PeopleRecordset missing(&db_);
  EXPECT_EQ(missing.Open(static_cast<WORD>(9)), 0);
  EXPECT_EQ(missing.GetLastError(), kZdbNoTable);
  // A failed open does not set bof.
  EXPECT_EQ(missing.IsBOF(), 0);
}

TEST_P(RecordsetTest, MoveCountsAndFlags) {
  AddPeople(4);
  struct Step {
    long count;
    int result;
    int bof;
    int eof;
    DWORD id;  // 0: not checked
  };
  // Each step moves from where the previous one left the cursor, over ids 1..4. MoveFirst and
  // MoveLast land on a record yet set bof or eof; a move past either end returns 0 and sets that
  // flag; while the flag is set, a further move that way is refused, but a move back in from eof
  // returns to record 4.
  const Step steps[] = {
      {CZelRecordset::kMoveFirst, 1, 1, 0, 1},  // on a record, with bof set
      {1, 1, 0, 0, 2},
      {0, 1, 0, 0, 2},
      {-1, 1, 0, 0, 1},
      {-1, 0, 1, 0, 0},                        // ran off the front
      {-2, 0, 1, 0, 0},                        // bof set: refused at once
      {CZelRecordset::kMoveLast, 1, 0, 1, 4},  // on a record, with eof set
      {-3, 1, 0, 0, 1},
      {3, 1, 0, 0, 4},
      {1, 0, 0, 1, 0},
      {3, 0, 0, 1, 0},  // eof set: refused at once
      {-1, 1, 0, 0, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    EXPECT_EQ(people_.Move(step.count), step.result);
    EXPECT_EQ(people_.IsBOF(), step.bof);
    EXPECT_EQ(people_.IsEOF(), step.eof);
    if (step.id) EXPECT_EQ(CurrentId(), step.id);
  }
}

TEST_P(RecordsetTest, MoveByThreeWithTwoRecordsLeftEndsAtEof) {
  AddPeople(3);
  ASSERT_EQ(people_.MoveFirst(), 1);
  // The failed move sets eof and kZdbEndOfTable; the next refused move at eof leaves that status
  // as it was.
  EXPECT_EQ(people_.Move(3), 0);
  EXPECT_EQ(people_.IsEOF(), 1);
  EXPECT_EQ(people_.GetLastError(), kZdbEndOfTable);
  const WORD status = people_.GetLastError();
  EXPECT_EQ(people_.Move(2), 0);
  EXPECT_EQ(people_.GetLastError(), status);
}

TEST_P(RecordsetTest, ForwardWalkVisitsEveryRecord) {
  AddPeople(5);
  std::vector<DWORD> ids;
  for (people_.MoveFirst(); !people_.IsEOF(); people_.MoveNext()) ids.push_back(CurrentId());
  EXPECT_EQ(ids, (std::vector<DWORD>{1, 2, 3, 4, 5}));
}

TEST_P(RecordsetTest, SeekFindsByKeyField) {
  AddPeople(3);
  ASSERT_EQ(people_.AddPerson(10, 7, "Zed"), 1);
  people_.SelectIndex(test::kPeopleByName);
  people_.m_Name = "Zed";  // Seek stores the bound members first, the key among them
  ASSERT_EQ(people_.Seek("Name", kZdbFindEqual), 1);
  EXPECT_EQ(CurrentId(), 10u);
  EXPECT_EQ(people_.m_Group, 7u);
  people_.m_Name = "Nobody";
  // The second seek names the key field by number, with m_Name now holding a name no record has.
  EXPECT_EQ(people_.Seek(2u, kZdbFindEqual), 0);
  EXPECT_EQ(people_.GetLastError(), kZdbKeyNotFound);

  // Without bound members the key is what the field holds.
  CZelRecordset* plain = db_.GetRecordset("People");
  ASSERT_NE(plain, nullptr);
  CZelFieldInfo id;
  // The cache's recordset binds nothing, so the key goes into field 0's buffer and the seek reads
  // it there; id 2 is the second record added, at position 2.
  ASSERT_EQ(plain->GetFieldInfo(0u, id), 1);
  id.SetValue(static_cast<DWORD>(2));
  plain->SelectIndex(0);
  ASSERT_EQ(plain->Seek(id, kZdbFindEqual), 1);
  EXPECT_EQ(plain->GetFieldInfo("Name").AsString(), "person");
  EXPECT_EQ(plain->GetAbsolutePosition(), 2u);
  db_.ReleaseRecordset(plain);
}

TEST_P(RecordsetTest, EditUpdateDeleteAndCancel) {
  AddPeople(2);
  ASSERT_EQ(people_.MoveFirst(), 1);
  ASSERT_EQ(people_.Edit(), 1);
  people_.m_Name = "renamed";
  ASSERT_EQ(people_.Update(), 1);
  ASSERT_EQ(people_.MoveLast(), 1);
  ASSERT_EQ(people_.MoveFirst(), 1);
  ASSERT_EQ(people_.Edit(), 1);
  EXPECT_EQ(people_.m_Name, "renamed");
  EXPECT_EQ(people_.Delete(), 1);
  EXPECT_EQ(people_.m_Id, 0u);  // the bound members are cleared
  EXPECT_EQ(people_.m_Name, "");
  EXPECT_EQ(people_.GetRecordCount(), 1);
  // Edit right after Delete fails with kZdbRecordDeleted.
  EXPECT_EQ(people_.Edit(), 0);
  EXPECT_EQ(people_.GetLastError(), kZdbRecordDeleted);

  people_.AddNew();
  people_.m_Id = 50;
  // CancelUpdate drops the pending new record and clears the members; the later Edit and Update
  // rewrite the existing record, so the count stays at one.
  people_.CancelUpdate();
  EXPECT_EQ(people_.m_Id, 0u);
  ASSERT_EQ(people_.MoveFirst(), 1);
  ASSERT_EQ(people_.Edit(), 1);
  people_.m_Name = "rewritten, not added";
  ASSERT_EQ(people_.Update(), 1);
  EXPECT_EQ(people_.GetRecordCount(), 1);
}

TEST_P(RecordsetTest, BytesExchangeKeepsTheGuid) {
  const GUID guid = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
  people_.AddNew();
  people_.m_Id = 1;
  people_.m_Guid = guid;
  ASSERT_EQ(people_.Update(), 1);
  // InitRecord resets the members, so the GUID seen after Edit must come from the stored record.
  people_.InitRecord();
  EXPECT_EQ(people_.m_Guid, GUID_NULL);
  ASSERT_EQ(people_.MoveFirst(), 1);
  ASSERT_EQ(people_.Edit(), 1);
  EXPECT_EQ(people_.m_Guid, guid);
}

TEST_P(RecordsetTest, FieldLookupByName) {
  CZelFieldInfo info;
  EXPECT_EQ(people_.GetFieldInfo("Group", info), 1);
  EXPECT_EQ(info.GetName(), "Group");
  EXPECT_EQ(info.GetType(), kZdbTypeLong);
  // A failed lookup also clears info: no buffer and a null name.
  EXPECT_EQ(people_.GetFieldInfo("group", info), 0);  // names match exactly
  EXPECT_EQ(info.HasBuffer(), 0);
  EXPECT_EQ(info.lpszName, nullptr);
  EXPECT_EQ(people_.GetFieldInfo(nullptr, info), 0);

  // The same buffer holding another name finds the other field, or none.
  char name[16] = "Name";
  EXPECT_EQ(people_.GetFieldInfo(name, info), 1);
  EXPECT_EQ(info.GetName(), "Name");
  std::strcpy(name, "Score");
  EXPECT_EQ(people_.GetFieldInfo(name, info), 1);
  EXPECT_EQ(info.GetName(), "Score");
  std::strcpy(name, "Nothing");
  EXPECT_EQ(people_.GetFieldInfo(name, info), 0);

  // Names follow the cursor's table, also when another caller moves the database's own handle
  // (which this first recordset works on) to another table.
  ASSERT_EQ(people_.GetHandle(), db_.GetHandle());
  // Moving the database's own handle to Notes changes which fields people_ finds, until Open puts
  // it back on People.
  ASSERT_EQ(SchmSetCurrentTbl(db_.GetHandle(), "Notes", 0), kZdbOk);
  EXPECT_EQ(people_.GetFieldInfo("Group", info), 0);
  EXPECT_EQ(people_.GetFieldInfo("Text", info), 1);
  ASSERT_EQ(people_.Open("People"), 1);
  EXPECT_EQ(people_.GetFieldInfo("Text", info), 0);
  EXPECT_EQ(people_.GetFieldInfo("Group", info), 1);
}

TEST_P(RecordsetTest, PositionsAndUniqueIds) {
  AddPeople(3);
  // With three records added, GetUniqueId gives 4.
  EXPECT_EQ(people_.GetUniqueId(), 4u);
  ASSERT_EQ(people_.MoveLast(), 1);
  const DWORD last = people_.GetAbsolutePosition();
  ASSERT_EQ(people_.MoveFirst(), 1);
  ASSERT_EQ(people_.SetAbsolutePosition(last), 1);
  EXPECT_EQ(CurrentId(), 3u);
  // Position 999 lies beyond the three records and fails as a missing key does.
  EXPECT_EQ(people_.SetAbsolutePosition(999), 0);
  EXPECT_EQ(people_.GetLastError(), kZdbKeyNotFound);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsetTest, test::AllBackends(), test::BackendName);

}  // namespace

// CZelDatabase: opening, the recordset cache, transactions, locks and the change marker.
#include <ctime>
#include <filesystem>

#include "store/store_fixture.h"
#include "tavobj/zel_lock.h"

namespace {

using test::SampleDatabase;
using test::StoreTest;

// Each test on ZelDatabaseOpenTest starts with no open database, each on StoreTest gets db_
// already open on path_, and both run once per backend; the plain TEST cases run once, outside the
// backend parameter. Together they cover creating the sample schema on first open, ReOpen with the
// remembered arguments, the per-table recordset cache with its reference counts and shared handle,
// transactions, the commit change marker, write and read locks, and refused writes on a read-only
// database.
class ZelDatabaseOpenTest : public test::BackendTest {};

TEST_P(ZelDatabaseOpenTest, StoreWithoutTablesIsHandedToCreate) {
  CZelDatabase base;
  EXPECT_EQ(base.Open(location_.Path("a.tav").c_str(), 0, 0), 0);  // this class has no schema
  EXPECT_EQ(base.GetLastError(), kZdbNoTables);
  EXPECT_EQ(base.IsOpen(), 1);  // the handle stays open for the caller to close
  // Close is still needed after the failed Open; afterwards the handle is null.
  base.Close();
  EXPECT_EQ(base.IsOpen(), 0);
  EXPECT_EQ(base.GetHandle(), nullptr);

  SampleDatabase sample;
  const std::string path = location_.Path("b.tav");
  EXPECT_EQ(sample.Open(path.c_str(), 0, 0), 1);
  // Create ran once, for the new store; a third Open argument of 1 then opens for reading only, as
  // CanUpdate 0 shows.
  EXPECT_EQ(sample.creates, 1);
  EXPECT_EQ(sample.CanUpdate(), 1);
  EXPECT_EQ(sample.CanTransact(), 1);
  EXPECT_EQ(sample.GetDatabaseName(), path.c_str());
  sample.Close();
  EXPECT_EQ(sample.Open(path.c_str(), 0, 1), 1);
  EXPECT_EQ(sample.creates, 1);  // the tables are there now
  EXPECT_EQ(sample.CanUpdate(), 0);
  EXPECT_EQ(sample.GetLastError(), kZdbOk);
}

TEST(ZelDatabaseFileTest, FailedOpenLeavesTheObjectClosed) {
  test::TempDir dir;
  std::string path = dir.WriteFile("notes.txt", "not a store");
  SampleDatabase db;
  // The preset 77 shows that the failed Open replaces the status rather than leaving it.
  db.SetLastError(77);
  EXPECT_EQ(db.Open(path.c_str(), 0, 0), 0);
  EXPECT_EQ(db.IsOpen(), 0);
  EXPECT_EQ(db.GetLastError(), kZdbNotAStore);  // the engine's reason, never a status of 0
  EXPECT_EQ(test::TempDir::ReadFile(path), "not a store");
}

TEST_P(ZelDatabaseOpenTest, ReOpenUsesTheRememberedArguments) {
  SampleDatabase db;
  EXPECT_EQ(db.ReOpen(), 0);  // never opened
  const std::string path = location_.Path();
  // This read-only open of a path with no store fails, so the remembered arguments are only those
  // of the writable Open that follows.
  ASSERT_EQ(db.Open(path.c_str(), 0, 1), 0);  // a reader cannot make a new store
  ASSERT_EQ(db.Open(path.c_str(), 0, 0), 1);
  ZELDB* handle = db.GetHandle();
  EXPECT_EQ(db.ReOpen(), 1);
  EXPECT_EQ(db.GetHandle(), handle);  // not opened again
  db.Close();
  // After Close, ReOpen opens the same path in write mode, taken from the successful Open and not
  // the failed one before it.
  EXPECT_EQ(db.ReOpen(), 1);
  EXPECT_EQ(db.IsOpen(), 1);
  EXPECT_EQ(db.CanUpdate(), 1);
}

TEST_P(ZelDatabaseOpenTest, FailedOpenKeepsTheRememberedStore) {
  std::string foreign = location_.dir().WriteFile("notes.txt", "not a store");
  SampleDatabase db;
  const std::string path = location_.Path();
  ASSERT_EQ(db.Open(path.c_str(), 0, 0), 1);
  EXPECT_EQ(db.Open(foreign.c_str(), 0, 1), 0);
  EXPECT_EQ(db.GetDatabaseName(), path.c_str());
  EXPECT_EQ(db.ReOpen(), 1);  // the store last opened, with its arguments
  EXPECT_EQ(db.CanUpdate(), 1);
}

TEST_P(StoreTest, CacheHandsOutOneRecordsetPerTable) {
  // Reference counts traced: two Gets give 2, one release 1, a third Get 2, AddRef 3, Release 2,
  // then two releases reach 0 and destroy it; a fresh Get starts again at 1, so its AddRef gives
  // 2.
  CZelRecordset* first = db_.GetRecordset("People");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetLastError(), kZdbOk);
  CZelRecordset* second = db_.GetRecordset("People");
  EXPECT_EQ(second, first);
  first->SelectIndex(test::kPeopleByName);
  db_.ReleaseRecordset(second);
  EXPECT_EQ(first->GetIndex(), test::kPeopleById);  // the default index again for the holder left
  EXPECT_EQ(first->IsOpen(), 1);
  EXPECT_EQ(db_.GetRecordset("People"), first);
  EXPECT_EQ(first->AddRef("People"), 3u);
  EXPECT_EQ(first->Release(), 2u);
  db_.ReleaseRecordset(first);
  db_.ReleaseRecordset(first);  // the last reference: closed and destroyed
  CZelRecordset* again = db_.GetRecordset("People");
  EXPECT_EQ(again->AddRef("People"), 2u);
  db_.ReleaseAllRecordsets();
}

TEST_P(StoreTest, MissingTableGivesAnUnreferencedRecordset) {
  CZelRecordset* missing = db_.GetRecordset("Missing");
  // A failed table open still returns an object carrying kZdbNoTable; it holds no reference, so
  // Release gives 0, yet it must still be handed back through ReleaseRecordset.
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetLastError(), kZdbNoTable);
  EXPECT_EQ(missing->Release(), 0u);
  db_.ReleaseRecordset(missing);  // removes and destroys it
  // The database's own handle is free for the next recordset.
  CZelRecordset* people = db_.GetRecordset("People");
  EXPECT_EQ(people->GetHandle(), db_.GetHandle());
  db_.ReleaseRecordset(people);
}

TEST_P(StoreTest, UnreferencedRecordsetIsNotHandedOutForAnotherTable) {
  // The failed open leaves the recordset on the database's handle, whose current table is
  // "People"; the cache must not give that object to a holder of "People".
  CZelRecordset* missing = db_.GetRecordset("Missing");
  ASSERT_NE(missing, nullptr);
  ASSERT_EQ(missing->GetLastError(), kZdbNoTable);
  // With the failed "Missing" object still cached, asking for "People" must give a distinct
  // recordset that really holds that table and its zero records.
  CZelRecordset* people = db_.GetRecordset("People");
  ASSERT_NE(people, nullptr);
  EXPECT_NE(people, missing);
  db_.ReleaseRecordset(missing);
  EXPECT_EQ(people->GetTableName(), "People");
  EXPECT_EQ(people->GetRecordCount(), 0);
  db_.ReleaseRecordset(people);
}

TEST_P(StoreTest, FirstRecordsetUsesTheDatabaseHandleOthersTheirOwn) {
  CZelRecordset* people = db_.GetRecordset("People");
  // The first cached recordset borrows the database's handle; a second one held at the same time
  // gets a handle of its own, so each keeps its own current table.
  CZelRecordset* notes = db_.GetRecordset("Notes");
  EXPECT_EQ(people->GetHandle(), db_.GetHandle());
  ASSERT_NE(notes->GetHandle(), nullptr);
  EXPECT_NE(notes->GetHandle(), db_.GetHandle());
  EXPECT_EQ(people->GetTableName(), "People");
  EXPECT_EQ(notes->GetTableName(), "Notes");
  db_.ReleaseRecordset(people);
  // With People released the database's handle is free again, and the next recordset, on Plain,
  // takes it.
  CZelRecordset* plain = db_.GetRecordset("Plain");
  EXPECT_EQ(plain->GetHandle(), db_.GetHandle());
  EXPECT_EQ(notes->GetTableName(), "Notes");  // untouched by the handle changing tables
  EXPECT_NE(notes->IsOnTable("Notes"), 0);
  EXPECT_NE(plain->IsOnTable("Plain"), 0);
  EXPECT_EQ(plain->IsOnTable("People"), 0);
  db_.ReleaseRecordset(plain);
  db_.ReleaseRecordset(notes);
}

TEST_P(StoreTest, CloseRollsBackAnOpenTransaction) {
  test::PeopleRecordset people(&db_);
  ASSERT_EQ(people.Open(static_cast<WORD>(0)), 1);
  ASSERT_EQ(people.AddPerson(1, 1, "kept"), 1);
  ASSERT_EQ(db_.BeginTrans(), 1);
  ASSERT_EQ(people.AddPerson(2, 1, "rolled back"), 1);
  // Closing the database with the transaction still open must discard the second record: after
  // reopening, only the one added before BeginTrans is counted.
  people.Close();
  db_.Close();
  ASSERT_EQ(db_.Open(path_.c_str(), 0, 0), 1);
  test::PeopleRecordset again(&db_);
  ASSERT_EQ(again.Open("People"), 1);
  EXPECT_EQ(again.GetRecordCount(), 1);
}

TEST_P(StoreTest, TransactionsCommitAndRollBack) {
  test::PeopleRecordset people(&db_);
  ASSERT_EQ(people.Open("People"), 1);
  ASSERT_EQ(db_.BeginTrans(), 1);
  ASSERT_EQ(people.AddPerson(1, 1, "undone"), 1);
  // Rollback removes the record added inside the transaction, leaving the table empty; the
  // committed record below stays.
  EXPECT_EQ(db_.Rollback(), 1);
  EXPECT_EQ(people.GetRecordCount(), 0);
  ASSERT_EQ(db_.BeginTrans(), 1);
  ASSERT_EQ(people.AddPerson(2, 1, "kept"), 1);
  EXPECT_EQ(db_.CommitTrans(), 1);
  EXPECT_EQ(people.GetRecordCount(), 1);
  // Committing with no transaction open fails and records kZdbNoTransaction.
  EXPECT_EQ(db_.CommitTrans(), 0);
  EXPECT_EQ(db_.GetLastError(), kZdbNoTransaction);
}

TEST_P(StoreTest, CommitMarksTheChange) {
  const std::string marker = location_.dir().File("store.SEM");
  // An older marker is planted first so the check can tell whether Commit rewrote it.
  location_.dir().WriteFile("store.SEM", "an older marker with other content");
  // before and after bracket Commit in whole seconds, so the stored time must fall between them.
  const DWORD before = static_cast<DWORD>(std::time(nullptr));
  EXPECT_EQ(db_.Commit(), 1);
  const DWORD after = static_cast<DWORD>(std::time(nullptr));
  DWORD written = 0;
  if (GetParam() == test::Backend::kSqlite) {
    // A file beside the store, holding the time.
    std::string content = test::TempDir::ReadFile(marker);
    ASSERT_EQ(content.size(), 4u);
    std::memcpy(&written, content.data(), 4);
  } else {
    // The store's own change mark, which every machine reads; no file is written for a URI.
    EXPECT_EQ(test::TempDir::ReadFile(marker), "an older marker with other content");
    // A second, read-only handle reads the mark, showing it is kept in the store itself.
    SampleDatabase other;
    ASSERT_EQ(other.Open(path_.c_str(), 0, 1), 1);
    ASSERT_EQ(ZDBGetChangeMark(other.GetHandle(), &written), kZdbOk);
  }
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
}

TEST(ZelDatabaseCommitTest, AMarkerThatCannotBeWrittenIsReported) {
  SampleDatabase db;
  test::TempDir dir;
  // A directory under the marker's name cannot be written as a file, so Commit must fail with
  // kZdbMarkerFailed and leave the directory in place.
  std::filesystem::create_directory(dir.File("store.SEM"));  // a folder where the marker goes
  ASSERT_EQ(db.Open(dir.File("store.tav").c_str(), 0, 0), 1);
  EXPECT_EQ(db.Commit(), 0);
  EXPECT_EQ(db.GetLastError(), kZdbMarkerFailed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("store.SEM")));
}

TEST_P(StoreTest, LocksGuardTheStoreAgainstAnotherHandle) {
  SampleDatabase other;
  ASSERT_EQ(other.Open(path_.c_str(), 0, 0), 1);
  // A 50 ms lock timeout lets the refused lock below give up quickly instead of waiting.
  ASSERT_EQ(ZDBSetLockTimeout(other.GetHandle(), 50), kZdbOk);
  {
    // This write lock lasts until the block ends; while it is held the other handle's write lock
    // is refused but its read lock is granted.
    CZelLock lock(&db_);
    EXPECT_EQ(lock.IsLocked(), 1);
    CZelLock refused(&other);
    EXPECT_EQ(refused.IsLocked(), 0);
    CZelReadLock reader(&other);  // readers are not held up
    EXPECT_EQ(reader.IsLocked(), 1);
  }
  // The block's guards are gone, so db_'s lock is released and the other handle's write lock
  // succeeds.
  CZelLock granted(&other);
  EXPECT_EQ(granted.IsLocked(), 1);
}

TEST(ZelLockTest, GuardWithoutAnOpenDatabaseTakesNothing) {
  CZelLock none;
  // A guard with no database, or on a closed one, reports itself locked and leaves the database's
  // error at 0.
  EXPECT_EQ(none.IsLocked(), 1);
  CZelReadLock no_reader(nullptr);
  EXPECT_EQ(no_reader.IsLocked(), 1);
  CZelDatabase closed;
  CZelLock on_closed(&closed);
  EXPECT_EQ(on_closed.IsLocked(), 1);
  EXPECT_EQ(closed.GetLastError(), 0);
}

TEST_P(StoreTest, ReadOnlyDatabaseRefusesUpdateAndDelete) {
  {
    test::PeopleRecordset people(&db_);
    ASSERT_EQ(people.Open("People"), 1);
    ASSERT_EQ(people.AddPerson(1, 1, "one"), 1);
  }
  db_.Close();
  // A snapshot of the closed store, compared at the end, shows that the refused calls changed
  // nothing on disk.
  const std::string before = test::StoreSnapshot(path_);
  ASSERT_EQ(db_.Open(path_.c_str(), 0, 1), 1);
  test::PeopleRecordset people(&db_);
  ASSERT_EQ(people.Open("People"), 1);
  ASSERT_EQ(people.MoveFirst(), 1);
  ASSERT_EQ(people.Edit(), 1);
  people.m_Name = "changed";
  // On a read-only database Update, Delete and AddNew followed by Update all return 0.
  EXPECT_EQ(people.Update(), 0);
  EXPECT_EQ(people.Delete(), 0);
  EXPECT_EQ(people.AddPerson(2, 1, "two"), 0);
  EXPECT_EQ(people.GetLastError(), kZdbOk);  // nothing reached the engine
  people.Close();
  db_.Close();
  EXPECT_EQ(test::StoreSnapshot(path_), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, ZelDatabaseOpenTest, test::AllBackends(), test::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, test::AllBackends(), test::BackendName);

}  // namespace

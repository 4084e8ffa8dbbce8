// Locks and transactions: within one handle, between two handles, and between two processes.
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "support/child_program.h"
#include "support/store_tables.h"
#include "support/store_backends.h"
#include "tavobj/engine/zeldb.h"

namespace {

using test::kPeopleByGroup;
using test::kPeopleById;

// Each test starts with handle_ open on a fresh store that has the sample tables and People as the
// current table. Extra handles come from Open, and the test must close them itself with ZDBDone.
class EngineLockTest : public test::BackendTest {
 protected:
  // When the base class marks the test skipped, the early return leaves handle_ null, so TearDown
  // has nothing to close. The ASSERTs stop the test before any test body runs on a handle that
  // failed to open or set up.
  void SetUp() override {
    BackendTest::SetUp();
    if (IsSkipped()) return;
    handle_ = Open();
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(test::AddSampleTables(handle_), kZdbOk);
  }
  void TearDown() override {
    // handle_ is null after a skip, or after a test closed it and cleared it itself, as the crash
    // and exclusive tests do.
    if (handle_) ZDBDone(handle_);
  }
  // Opens a further handle on the same store and makes People current, so record calls work on it
  // at once. On failure it returns null and no table is selected.
  ZELDB* Open(DWORD flags = 0) {
    ZELDB* handle = ZDBInit(0, path_.c_str(), flags, kZdbInterfaceVersion);
    if (handle) SchmSetCurrentTbl(handle, "People", 0);
    return handle;
  }
  // Every People record as (id, group, name), in id order.
  static std::vector<std::tuple<DWORD, DWORD, std::string>> Records(ZELDB* cursor) {
    std::vector<std::tuple<DWORD, DWORD, std::string>> records;
    for (WORD status = ZDBRecordSkip(cursor, kPeopleById, kZdbSkipFirst); status == kZdbOk;
         status = ZDBRecordSkip(cursor, kPeopleById, kZdbSkipNext)) {
      records.emplace_back(test::GetLong(cursor, test::kId), test::GetLong(cursor, test::kGroup),
                           test::GetText(cursor, test::kName));
    }
    return records;
  }

  // Declared before handle_ and filled from the base class's location_, so Open can use it from
  // SetUp onwards.
  std::string path_ = location_.Path();
  ZELDB* handle_ = nullptr;
};

// Lock calls on one handle count up: two FileLocks and one ReadLock need two FileUnlocks and one
// ReadUnlock. The second handle sees the added record only after the last FileUnlock. Once every
// count is back at zero, each further unlock reports kZdbNotLocked.
TEST_P(EngineLockTest, LocksNestAndCommitAtTheOutermostUnlock) {
  ZELDB* other = Open();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(ZDBReadLock(handle_), kZdbOk);  // a read lock inside a write lock is granted at once
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "one"), kZdbOk);
  EXPECT_EQ(ZDBReadUnlock(handle_), kZdbOk);
  EXPECT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(other), 0u);
  EXPECT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(other), 1u);
  EXPECT_EQ(ZDBFileUnlock(handle_), kZdbNotLocked);
  EXPECT_EQ(ZDBReadUnlock(handle_), kZdbNotLocked);
  ZDBDone(other);
}

// While handle_ holds a read lock, the other handle adds id 2, yet handle_ still counts 1 record
// and walks only id 1. Every write attempt under the read lock fails at once with kZdbLockConflict
// rather than waiting. After ReadUnlock the count is 2.
TEST_P(EngineLockTest, ReadLockKeepsASnapshotAndRefusesToWrite) {
  ZELDB* other = Open();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "one"), kZdbOk);
  ASSERT_EQ(ZDBReadLock(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(other, 2, 1, "two"), kZdbOk);  // a reader does not hold writers up
  EXPECT_EQ(ZDBTblRecordCount(handle_), 1u);
  EXPECT_EQ(test::WalkIds(handle_, kPeopleById), std::vector<DWORD>{1});
  EXPECT_EQ(ZDBFileLock(handle_), kZdbLockConflict);
  EXPECT_EQ(ZDBTransactionBegin(handle_), kZdbLockConflict);
  EXPECT_EQ(test::AddPerson(handle_, 3, 1, "three"), kZdbLockConflict);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), kZdbNoUniqueId);
  ASSERT_EQ(ZDBReadUnlock(handle_), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(handle_), 2u);
  ZDBDone(other);
}

// Gives the second handle a 100 ms lock wait while handle_ holds the write lock. Every write path
// (FileLock, a lone AddPerson, TransactionBegin) waits and then returns kZdbBusy, but a read lock
// is still granted.
TEST_P(EngineLockTest, WriteLockOfOneHandleKeepsAnotherOutForTheBoundedWait) {
  ZELDB* other = Open();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(ZDBSetLockTimeout(other, 100), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZDBFileLock(other), kZdbBusy);
  // A lower bound of 90 ms shows the call waited for about the whole 100 ms timeout rather than
  // failing at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_EQ(test::AddPerson(other, 5, 1, "outside a lock"), kZdbBusy);
  EXPECT_EQ(ZDBTransactionBegin(other), kZdbBusy);
  EXPECT_EQ(ZDBReadLock(other), kZdbOk);  // readers still read
  EXPECT_EQ(ZDBReadUnlock(other), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  // With handle_'s lock released, the same call that waited and failed above now succeeds.
  EXPECT_EQ(ZDBFileLock(other), kZdbOk);
  EXPECT_EQ(ZDBFileUnlock(other), kZdbOk);
  ZDBDone(other);
}

// A transaction outside any lock that ends with 0 undoes its record, leaving 0. Inside a lock,
// transactions nest like savepoints. The inner end with 0 drops id 4, the outer end with 1 keeps
// id 3, and id 2 written under the lock stays, so the walk gives {2, 3}.
TEST_P(EngineLockTest, TransactionsAreSavepointsInsideALock) {
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "undone"), kZdbOk);
  ASSERT_EQ(ZDBTransactionEnd(handle_, 0), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(handle_), 0u);

  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 2, 1, "kept"), kZdbOk);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 3, 1, "inner kept"), kZdbOk);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 4, 1, "inner undone"), kZdbOk);
  ASSERT_EQ(ZDBTransactionEnd(handle_, 0), kZdbOk);
  ASSERT_EQ(ZDBTransactionEnd(handle_, 1), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  EXPECT_EQ(test::WalkIds(handle_, kPeopleById), (std::vector<DWORD>{2, 3}));
  // No transaction is open any more, so ending one reports kZdbNoTransaction.
  EXPECT_EQ(ZDBTransactionEnd(handle_, 1), kZdbNoTransaction);
}

// The cursor's buffer holds "during", but ZDBRecordRead after the rollback rereads the stored
// record and gets "before".
TEST_P(EngineLockTest, CursorReadAfterRolledBackTransactionSeesTheOldRecord) {
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "before"), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  DWORD id = 1;
  ASSERT_EQ(ZDBRecordFind(handle_, kPeopleById, &id, kZdbFindEqual, 4), kZdbOk);
  test::SetText(handle_, test::kName, "during");
  ASSERT_EQ(ZDBRecordUpdate(handle_), kZdbOk);
  // Positions the cursor on id 1 while the transaction is still open, so the later ZDBRecordRead
  // has a current record to reread after the rollback.
  ASSERT_EQ(ZDBRecordFind(handle_, kPeopleById, &id, kZdbFindEqual, 4), kZdbOk);
  ASSERT_EQ(ZDBTransactionEnd(handle_, 0), kZdbOk);
  ASSERT_EQ(ZDBRecordRead(handle_), kZdbOk);
  EXPECT_EQ(test::GetText(handle_, test::kName), "before");
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
}

// Closing a handle in the middle of a locked section keeps id 1, written under the lock, and drops
// id 2 from the open transaction. handle_ is replaced, so TearDown closes the new handle.
TEST_P(EngineLockTest, DoneRollsBackCallerTransactionsAndKeepsLockedWork) {
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "locked work"), kZdbOk);
  ASSERT_EQ(ZDBTransactionBegin(handle_), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle_, 2, 1, "open transaction"), kZdbOk);
  ASSERT_EQ(ZDBDone(handle_), kZdbOk);
  handle_ = Open();
  ASSERT_NE(handle_, nullptr);
  EXPECT_EQ(test::WalkIds(handle_, kPeopleById), std::vector<DWORD>{1});
}

// The child prints "locked" once it holds the write lock, and keeps it for the time given by its
// argument. With a 200 ms wait here, FileLock returns kZdbBusy after between 180 and 1400 ms. The
// upper bound shows the wait ended on its own timeout and not on the child's release.
TEST_P(EngineLockTest, WriteLockInAnotherProcessKeepsThisOneOut) {
  test::ChildProgram child("store_child", {"hold-write", path_, "1500"});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadLine(), "locked");
  ASSERT_EQ(ZDBSetLockTimeout(handle_, 200), kZdbOk);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZDBFileLock(handle_), kZdbBusy);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(180));
  EXPECT_LT(waited, std::chrono::milliseconds(1400));
  // Once the other process lets go, the lock is granted within the wait.
  ASSERT_EQ(ZDBSetLockTimeout(handle_, 10000), kZdbOk);
  EXPECT_EQ(ZDBFileLock(handle_), kZdbOk);
  // Wait returns the child's exit status; 0 means its own steps went as expected.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(ZDBFileUnlock(handle_), kZdbOk);
}

// The child tries the lock with a 100 ms wait and prints the status number it got. That number is
// kZdbBusy while this process holds the lock, and kZdbOk after this process unlocks.
TEST_P(EngineLockTest, OtherProcessIsRefusedWhileThisOneHoldsTheLock) {
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  test::ChildProgram child("store_child", {"try-lock", path_, "100"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ReadLine(), std::to_string(kZdbBusy));
  EXPECT_EQ(child.Wait(), 0);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  test::ChildProgram again("store_child", {"try-lock", path_, "100"});
  EXPECT_EQ(again.ReadLine(), std::to_string(kZdbOk));
  EXPECT_EQ(again.Wait(), 0);
}

// The child writes 30 batches of 40 records, each batch under one write lock. Every look takes a
// read lock, counts records per group and the table's record count, and then requires each group
// present to hold exactly 40 records, with the groups adding up to the count. A batch seen in part
// fails the test.
TEST_P(EngineLockTest, ReaderSeesEachLockedWriteWholeOrNotAtAll) {
  constexpr int kBatches = 30, kPerBatch = 40;
  test::ChildProgram child("store_child",
                           {"write-batches", path_, std::to_string(kBatches), std::to_string(kPerBatch)});
  ASSERT_TRUE(child.started());
  int looks = 0;
  // Look repeatedly while the writer runs; each look is one read lock.
  for (DWORD seen = 0; seen < static_cast<DWORD>(kBatches * kPerBatch) && looks < 100000; ++looks) {
    ASSERT_EQ(ZDBReadLock(handle_), kZdbOk);
    std::map<DWORD, int> per_group;
    for (WORD status = ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipFirst); status == kZdbOk;
         status = ZDBRecordSkip(handle_, kPeopleByGroup, kZdbSkipNext)) {
      ++per_group[test::GetLong(handle_, test::kGroup)];
    }
    // The count is taken under the same read lock as the walk, so both describe one snapshot.
    seen = ZDBTblRecordCount(handle_);
    ASSERT_EQ(ZDBReadUnlock(handle_), kZdbOk);
    DWORD total = 0;
    for (const auto& [group, count] : per_group) {
      ASSERT_EQ(count, kPerBatch) << "group " << group << " seen in part";
      total += static_cast<DWORD>(count);
    }
    ASSERT_EQ(total, seen);
  }
  EXPECT_EQ(child.ReadLine(), "done");
  EXPECT_EQ(child.Wait(), 0);
  // More than one look means the reader looked at least once before the writer had finished.
  EXPECT_GT(looks, 1);
}

// Ten people with ids 1 to 10 and groups id % 3 are saved, and handle_ is closed. The child then
// writes under the lock, prints "written" and is killed with SIGKILL before it commits. On reopen
// the store validates, holds exactly the ten records, and hands out 11 as the next id.
TEST_P(EngineLockTest, ProcessKilledUnderTheWriteLockLeavesTheStoreAsItWas) {
  for (DWORD id = 1; id <= 10; ++id) ASSERT_EQ(test::AddPerson(handle_, id, id % 3, "p" + std::to_string(id)), kZdbOk);
  const auto before = Records(handle_);
  ZDBDone(handle_);
  handle_ = nullptr;

  test::ChildProgram child("store_child", {"crash-mid-write", path_, "500"});
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.ReadLine(), "written");
  child.Kill(SIGKILL);
  // 128 plus the signal number is how a death by signal is reported here; with SIGKILL (9) that is
  // 137.
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);

  handle_ = Open();
  ASSERT_NE(handle_, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle_), kZdbOk);
  EXPECT_EQ(Records(handle_), before);
  EXPECT_EQ(ZDBUniqueIDGet(handle_), 11u);  // the killed writer's ids were never committed
  // Adding a record succeeds, so the killed writer left no lock behind.
  ASSERT_EQ(test::AddPerson(handle_, 11, 0, "after"), kZdbOk);
}

// The fixture's handle is closed and the store reopened with kZdbOpenExclusive. The exclusive
// handle still takes and releases its own write lock. Meanwhile the child's open fails with
// kZdbBusy, and after ZDBDone the same open succeeds.
TEST_P(EngineLockTest, ExclusiveHandleKeepsOtherProcessesOut) {
  ZDBDone(handle_);
  handle_ = Open(kZdbOpenExclusive);
  ASSERT_NE(handle_, nullptr);
  ZDBSetLockTimeout(handle_, 100);
  ASSERT_EQ(test::AddPerson(handle_, 1, 1, "mine"), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle_), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle_), kZdbOk);
  test::ChildProgram child("store_child", {"try-open", path_});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.ReadLine(), std::to_string(kZdbBusy));
  EXPECT_EQ(child.Wait(), 0);
  ZDBDone(handle_);
  handle_ = nullptr;
  test::ChildProgram after("store_child", {"try-open", path_});
  EXPECT_EQ(after.ReadLine(), std::to_string(kZdbOk));
  EXPECT_EQ(after.Wait(), 0);
}

// Every TEST_P above runs once for each backend from AllBackends, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(Backends, EngineLockTest, test::AllBackends(), test::BackendName);

}  // namespace

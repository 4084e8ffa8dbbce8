// A store on a disk that fills up and on a read-only medium: nothing reported as written is lost,
// nothing is stored in part, every failure is reported, and a read-only medium is still read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/store_fixture.h"
#include "support/child_program.h"
#include "support/store_tables.h"
#include "support/tmpfs_mount.h"
#include "tavobj/zel_lock.h"

namespace {

using test::PeopleRecordset;
using test::SampleDatabase;

constexpr int kBatchSize = 25;
constexpr DWORD kBatchIds = 1000;  // record ids of batch b are b * 1000 + 1 ...

// Adds batch `batch` under a write lock. True when the library reported every row as written and
// the lock's work as committed; on a failure, checks that the failure was reported as such.
bool WriteBatch(SampleDatabase* db, PeopleRecordset* people, DWORD batch) {
  CZelLock lock(db);
  EXPECT_EQ(lock.IsLocked(), 1);
  bool written = true;
  const std::string name(200, static_cast<char>('a' + batch % 26));
  for (DWORD i = 1; i <= kBatchSize && written; ++i) {
    if (!people->AddPerson(batch * kBatchIds + i, batch, name.c_str())) {
      written = false;
      const WORD status = people->GetLastError();
      EXPECT_TRUE(status == kZdbDiskFull || status == kZdbCommitFailed) << "status " << status;
    }
  }
  if (!lock.Unlock()) {
    EXPECT_EQ(db->GetLastError(), kZdbCommitFailed);
    written = false;
  } else {
    EXPECT_TRUE(written) << "a lock whose write failed committed";
  }
  return written;
}

// The number of People records of each batch.
std::map<DWORD, int> RowsPerBatch(const std::string& path) {
  std::map<DWORD, int> rows;
  ZELDB* handle = ZDBInit(0, path.c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
  EXPECT_NE(handle, nullptr);
  if (!handle) return rows;
  for (DWORD id : test::WalkIds(handle, test::kPeopleById)) ++rows[id / kBatchIds];
  ZDBDone(handle);
  return rows;
}

class StorageFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.mounted()) GTEST_SKIP() << disk_.why();
    ASSERT_EQ(db_.Open(path_.c_str(), 0, 0), 1);
    ASSERT_EQ(people_.Open("People"), 1);
  }

  // Writes batches from `first` on until three in a row failed; the batches reported written.
  std::vector<DWORD> WriteUntilFull(DWORD first, std::vector<DWORD>* failed) {
    std::vector<DWORD> written;
    int failures_in_a_row = 0;
    for (DWORD batch = first; batch < first + 500 && failures_in_a_row < 3; ++batch) {
      if (WriteBatch(&db_, &people_, batch)) {
        written.push_back(batch);
        failures_in_a_row = 0;
      } else {
        failed->push_back(batch);
        ++failures_in_a_row;
      }
    }
    return written;
  }

  test::TempDir dir_;
  test::TmpfsMount disk_{dir_.File("disk"), 1 << 20};
  std::string path_ = disk_.File("store.tav");
  SampleDatabase db_;
  PeopleRecordset people_{&db_};
};

TEST_F(StorageFailureTest, AFullDiskLosesNoReportedBatchTearsNoneAndTakesWritesOnceFreed) {
  ASSERT_TRUE(disk_.FillLeaving(192 * 1024));
  std::vector<DWORD> failed;
  std::vector<DWORD> written = WriteUntilFull(1, &failed);
  ASSERT_FALSE(written.empty());
  ASSERT_FALSE(failed.empty()) << "the disk never filled";

  disk_.RemoveFiller();
  ASSERT_TRUE(WriteBatch(&db_, &people_, 999));
  written.push_back(999);
  people_.Close();
  db_.SetLastError(kZdbOk);
  db_.Close();
  EXPECT_EQ(db_.GetLastError(), kZdbOk);

  std::map<DWORD, int> rows = RowsPerBatch(path_);
  for (DWORD batch : written) EXPECT_EQ(rows[batch], kBatchSize) << "batch " << batch << " reported written";
  for (DWORD batch : failed) EXPECT_EQ(rows[batch], 0) << "batch " << batch << " reported failed";
}

TEST_F(StorageFailureTest, AWriteThatFindsTheDiskFullUndoesItsWholeLockEvenWhenSpaceComesBack) {
  ASSERT_TRUE(disk_.FillLeaving(192 * 1024));
  const std::string name(250, 'x');
  {
    CZelLock lock(&db_);
    // More than SQLite's page cache holds, so that a write itself needs the disk.
    DWORD id = 1;
    while (id < 40000 && people_.AddPerson(id, 1, name.c_str())) ++id;
    ASSERT_LT(id, 40000u) << "the disk never filled";
    EXPECT_EQ(people_.GetLastError(), kZdbDiskFull);
    // Space comes back while the lock is held: its later writes must not be stored without the
    // earlier ones.
    disk_.RemoveFiller();
    for (DWORD more = 1; more <= 5; ++more) {
      EXPECT_EQ(people_.AddPerson(100000 + more, 2, "after"), 0);
      EXPECT_EQ(people_.GetLastError(), kZdbCommitFailed);
    }
    EXPECT_EQ(lock.Unlock(), 0);
    EXPECT_EQ(db_.GetLastError(), kZdbCommitFailed);
  }
  ASSERT_TRUE(WriteBatch(&db_, &people_, 3));
  std::map<DWORD, int> rows = RowsPerBatch(path_);
  EXPECT_EQ(rows, (std::map<DWORD, int>{{3, kBatchSize}}));
}

TEST_F(StorageFailureTest, EveryEndOfWorkReportsAFullDisk) {
  ASSERT_EQ(db_.Commit(), 1);
  const std::string marker = test::TempDir::ReadFile(disk_.File("store.SEM"));
  CZelRecordset* cached = db_.GetRecordset("Notes");
  ASSERT_TRUE(disk_.FillLeaving(192 * 1024));
  std::vector<DWORD> failed;
  WriteUntilFull(1, &failed);
  ASSERT_FALSE(failed.empty()) << "the disk never filled";

  // The lock that failed last told the cached recordsets too.
  EXPECT_EQ(cached->GetLastError(), kZdbCommitFailed);
  // The change marker: reported, and the old one stays whole.
  db_.SetLastError(kZdbOk);
  EXPECT_EQ(db_.Commit(), 0);
  EXPECT_EQ(db_.GetLastError(), kZdbMarkerFailed);
  EXPECT_EQ(test::TempDir::ReadFile(disk_.File("store.SEM")), marker);
  // A caller's transaction.
  db_.SetLastError(kZdbOk);
  if (db_.BeginTrans()) {
    for (DWORD i = 1; i <= 200 && people_.AddPerson(900000 + i, 900, std::string(200, 't').c_str()); ++i) {
    }
    EXPECT_EQ(db_.CommitTrans(), 0);
    EXPECT_EQ(db_.GetLastError(), kZdbCommitFailed);
  }
  // Closing a store whose lock is still held commits the lock's work, or reports that it could not.
  db_.ReleaseRecordset(cached);
  {
    CZelLock lock(&db_);
    for (DWORD i = 1; i <= 200 && people_.AddPerson(800000 + i, 800, std::string(200, 'c').c_str()); ++i) {
    }
    people_.Close();
    db_.SetLastError(kZdbOk);
    db_.Close();
    EXPECT_EQ(db_.GetLastError(), kZdbCommitFailed);
  }
  disk_.RemoveFiller();
  std::map<DWORD, int> rows = RowsPerBatch(path_);
  EXPECT_EQ(rows[900], 0);
  EXPECT_EQ(rows[800], 0);
}

TEST_F(StorageFailureTest, AStoreOnAReadOnlyMediumIsReadWholeAndRefusesWriting) {
  for (DWORD batch = 1; batch <= 3; ++batch) ASSERT_TRUE(WriteBatch(&db_, &people_, batch));
  people_.Close();
  db_.Close();
  ASSERT_TRUE(disk_.SetReadOnly(true));

  SampleDatabase reader;
  ASSERT_EQ(reader.Open(path_.c_str(), 0, 1), 1) << "status " << reader.GetLastError();
  PeopleRecordset rows(&reader);
  ASSERT_EQ(rows.Open("People"), 1);
  EXPECT_EQ(rows.GetRecordCount(), 3 * kBatchSize);
  {
    CZelReadLock lock(&reader);
    EXPECT_EQ(lock.IsLocked(), 1);
  }
  rows.Close();
  reader.Close();
  EXPECT_EQ(RowsPerBatch(path_), (std::map<DWORD, int>{{1, kBatchSize}, {2, kBatchSize}, {3, kBatchSize}}));

  SampleDatabase writer;
  EXPECT_EQ(writer.Open(path_.c_str(), 0, 0), 0);
  EXPECT_EQ(writer.GetLastError(), kZdbReadOnlyMedium);

  int code = -1;
  std::vector<std::string> tables = test::RunTavctl({"tables", "--store", path_}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(tables.empty());
  EXPECT_EQ(tables[0], "People (table 1): 75 records, default index 1");
  std::vector<std::string> dump = test::RunTavctl({"dump", "--store", path_, "People"}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_GE(dump.size(), 3u * kBatchSize);
  // Building a store there fails with the reason, never with a status of 0.
  for (const std::string& target : {path_, disk_.File("new.tav")}) {
    std::vector<std::string> init = test::RunTavctl({"init", "--store", target}, &code, true);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_NE(init[0].find("read-only medium"), std::string::npos) << init[0];
  }
  ASSERT_TRUE(disk_.SetReadOnly(false));
}

}  // namespace

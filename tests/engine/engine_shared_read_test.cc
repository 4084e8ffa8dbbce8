// Reading a store file from a folder the reader cannot write (a store an administrator publishes),
// in a child process that gives up root, while the administrator may be writing it.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_as_user.h"
#include "support/store_tables.h"
#include "support/temp_dir.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/zeldb.h"

namespace {

class EngineSharedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.File("published");
    std::filesystem::create_directory(folder_);
    ASSERT_TRUE(test::MakeReachable(dir_.path(), folder_));
    ZELDB* writer = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(test::AddSampleTables(writer), kZdbOk);
    ASSERT_EQ(test::AddPerson(writer, 1, 10, "Ann"), kZdbOk);
    ASSERT_EQ(test::AddPerson(writer, 2, 10, "Bob"), kZdbOk);
    ASSERT_EQ(ZDBDone(writer), kZdbOk);
    // Root passes file permissions, so as root the reader is another user; otherwise the folder is
    // made unwritable for its owner too.
    ::chmod(folder_.c_str(), ::geteuid() == 0 ? 0755 : 0555);
  }
  void TearDown() override { ::chmod(folder_.c_str(), 0755); }

  std::string StorePath() const { return folder_ + "/store.tav"; }

  // In an unprivileged child: opens the store for reading and compares the People Ids it walks
  // with `expected`. The child's exit code: 0 when they match, 1 when they differ, else 100 plus
  // the open's status.
  int ReadInChild(const std::vector<DWORD>& expected) {
    return test::RunInChild(
        [&] {
          ZELDB* reader = ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
          if (!reader) return 100 + ZDBInitError();
          const bool same = test::WalkIds(reader, test::kPeopleById) == expected;
          ZDBDone(reader);
          return same ? 0 : 1;
        },
        true);
  }

  test::TempDir dir_;
  std::string folder_;
};

TEST_F(EngineSharedReadTest, ReaderWithoutWriteAccessToTheFolderReadsTheStore) {
  // The writer has closed: its log and index stay, the log empty (all of it is in the store).
  EXPECT_EQ(std::filesystem::file_size(StorePath() + "-wal"), 0u);
  EXPECT_TRUE(std::filesystem::exists(StorePath() + "-shm"));
  const std::vector<std::string> before = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().string());
    return names;
  }();
  EXPECT_EQ(ReadInChild({1, 2}), 0);
  EXPECT_EQ(ReadInChild({1, 2}), 0);  // a second reader, after the first left
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) after.push_back(entry.path().string());
  EXPECT_EQ(std::multiset<std::string>(before.begin(), before.end()),
            std::multiset<std::string>(after.begin(), after.end()));
}

TEST_F(EngineSharedReadTest, ReaderSeesWhatIsCommittedWhileTheWriterWorks) {
  ::chmod(folder_.c_str(), 0755);
  ZELDB* writer = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(writer, nullptr);
  ::chmod(folder_.c_str(), ::geteuid() == 0 ? 0755 : 0555);
  ASSERT_EQ(test::AddPerson(writer, 3, 20, "Cid"), kZdbOk);  // committed, still in the log
  EXPECT_EQ(ReadInChild({1, 2, 3}), 0);

  ASSERT_EQ(ZDBFileLock(writer), kZdbOk);
  ASSERT_EQ(test::AddPerson(writer, 4, 20, "Dee"), kZdbOk);
  EXPECT_EQ(ReadInChild({1, 2, 3}), 0);  // not yet committed
  ASSERT_EQ(ZDBFileUnlock(writer), kZdbOk);
  EXPECT_EQ(ReadInChild({1, 2, 3, 4}), 0);
  ZDBDone(writer);
  EXPECT_EQ(ReadInChild({1, 2, 3, 4}), 0);  // the writer has closed
}

TEST_F(EngineSharedReadTest, StoreWithoutItsSharedFilesFailsCleanly) {
  // As a store closed by a writer that did not keep its log and index: the reader cannot make them.
  ::chmod(folder_.c_str(), 0755);
  std::filesystem::remove(StorePath() + "-wal");
  std::filesystem::remove(StorePath() + "-shm");
  ::chmod(folder_.c_str(), ::geteuid() == 0 ? 0755 : 0555);
  const std::string bytes = test::TempDir::ReadFile(StorePath());
  EXPECT_EQ(ReadInChild({1, 2}), 100 + kZdbNeedsSharedFiles);
  EXPECT_EQ(test::TempDir::ReadFile(StorePath()), bytes);
  EXPECT_FALSE(std::filesystem::exists(StorePath() + "-shm"));
}

}  // namespace

// Opening files with ZDBInit: new stores, stores of this engine, and files that are not stores.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/store_tables.h"
#include "support/temp_dir.h"
#include "tavobj/engine/zeldb.h"

namespace {

class EngineOpenTest : public ::testing::Test {
 protected:
  std::string StorePath() const { return dir_.File("store.tav"); }
  // The names in the temporary folder, to show that nothing was created beside a file.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
};

TEST_F(EngineOpenTest, MissingFileBecomesStoreWithoutTables) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->wInitStatus, kZdbNoTables);
  EXPECT_EQ(handle->lpszTableName, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle), kZdbOk);
  EXPECT_EQ(ZDBDone(handle), kZdbOk);

  handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->wInitStatus, kZdbNoTables);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ZDBDone(handle);

  handle = ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->wInitStatus, kZdbOk);
  EXPECT_STREQ(handle->lpszTableName, "People");  // the first table defined is current
  EXPECT_EQ(handle->dwNumFields, 8u);
  EXPECT_EQ(handle->dwNumIndexes, 4u);
  EXPECT_EQ(handle->wDefaultIndex, test::kPeopleById);
  ZDBDone(handle);
}

TEST_F(EngineOpenTest, EmptyFileBecomesStore) {
  dir_.WriteFile("store.tav", "");
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->wInitStatus, kZdbNoTables);
  ZDBDone(handle);
}

TEST_F(EngineOpenTest, ReadOnlyOpenNeedsAStore) {
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbCannotOpen);
  EXPECT_FALSE(std::filesystem::exists(StorePath()));

  dir_.WriteFile("store.tav", "");
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
  EXPECT_EQ(std::filesystem::file_size(StorePath()), 0u);
}

TEST_F(EngineOpenTest, RejectsBadArguments) {
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, 2), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbBadArgument);
  EXPECT_EQ(ZDBInit(0, nullptr, 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 8, kZdbInterfaceVersion), nullptr);
  // The exclusive option needs write access.
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly | kZdbOpenExclusive, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbBadArgument);
  EXPECT_FALSE(std::filesystem::exists(StorePath()));
}

std::string RandomBytes(size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

// Another program's SQLite database: a real one, with a table and a row.
std::string ForeignDatabase(const std::string& path, bool with_table) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, with_table ? "CREATE TABLE t(x); INSERT INTO t VALUES(1);" : "PRAGMA user_version = 7;", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  return test::TempDir::ReadFile(path);
}

TEST_F(EngineOpenTest, FilesThatAreNotStoresAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::vector<Case> cases = {
      {"random bytes", RandomBytes(8192)},
      {"text file", "[Settings]\nPath=C:\\apps\n"},
      {"short file", "SQLite format 3"},
      {"sqlite header only", std::string("SQLite format 3\0", 16) + RandomBytes(84)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.WriteFile("foreign.tav", c.content);
    auto before = Listing();
    for (DWORD flags : {0u, kZdbOpenReadOnly, kZdbOpenExclusive}) {
      EXPECT_EQ(ZDBInit(0, path.c_str(), flags, kZdbInterfaceVersion), nullptr);
      EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
    }
    EXPECT_EQ(test::TempDir::ReadFile(path), c.content);
    EXPECT_EQ(Listing(), before);  // no journal or WAL file beside it
  }
}

TEST_F(EngineOpenTest, OtherSqliteDatabasesAreLeftAsTheyWere) {
  for (bool with_table : {true, false}) {
    SCOPED_TRACE(with_table ? "with a table" : "empty database");
    std::string path = dir_.File(with_table ? "other.db" : "empty.db");
    std::string content = ForeignDatabase(path, with_table);
    ASSERT_FALSE(content.empty());
    for (DWORD flags : {0u, kZdbOpenReadOnly}) {
      EXPECT_EQ(ZDBInit(0, path.c_str(), flags, kZdbInterfaceVersion), nullptr);
      EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
    }
    EXPECT_EQ(test::TempDir::ReadFile(path), content);
  }
}

TEST_F(EngineOpenTest, FolderIsNotAStore) {
  std::filesystem::create_directory(dir_.File("folder"));
  EXPECT_EQ(ZDBInit(0, dir_.File("folder").c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
}

TEST_F(EngineOpenTest, DamagedStoreFailsToOpenOrValidate) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ZDBDone(handle);

  // An index that the catalogue names is dropped behind the engine's back.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP INDEX zx_2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle), kZdbDamaged);
  ZDBDone(handle);

  // A catalogue row that no engine would write.
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE zel_fields SET type = 99 WHERE field_number = 0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbDamaged);

  // Text fields whose sizes together are more than a cursor may hold.
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "UPDATE zel_fields SET type = 7 WHERE field_number = 0; "
                         "UPDATE zel_fields SET size = 1048576 WHERE name = 'Data'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbDamaged);

  // A catalogue from a later engine.
  ASSERT_EQ(sqlite3_open(StorePath().c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "UPDATE zel_fields SET size = 16 WHERE name = 'Data'; UPDATE zel_store SET value = 2 "
                   "WHERE key = 'version'", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNewerFormat);
}

TEST_F(EngineOpenTest, ReadOnlyStoreRefusesWritesAndIsNotModified) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle, 1, 1, "one"), kZdbOk);
  ZDBDone(handle);
  const std::string before = test::TempDir::ReadFile(StorePath());

  handle = ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ZDBRecordSkip(handle, test::kPeopleById, kZdbSkipFirst), kZdbOk);
  test::SetText(handle, test::kName, "changed");
  EXPECT_EQ(ZDBRecordUpdate(handle), kZdbReadOnly);
  EXPECT_EQ(ZDBRecordDelete(handle), kZdbReadOnly);
  EXPECT_EQ(ZDBRecordAdd(handle), kZdbReadOnly);
  EXPECT_EQ(ZDBUniqueIDGet(handle), kZdbNoUniqueId);
  EXPECT_EQ(ZDBFileLock(handle), kZdbReadOnly);
  EXPECT_EQ(ZDBTransactionBegin(handle), kZdbReadOnly);
  EXPECT_EQ(test::AddTable(handle, 9, "More", {{"X", kZdbTypeLong, 4, 0}}), kZdbReadOnly);
  EXPECT_EQ(ZDBReadLock(handle), kZdbOk);
  EXPECT_EQ(ZDBReadUnlock(handle), kZdbOk);
  EXPECT_EQ(ZDBTblRecordCount(handle), 1u);
  ZDBDone(handle);
  EXPECT_EQ(test::TempDir::ReadFile(StorePath()), before);
}

TEST_F(EngineOpenTest, CommittedWritesSurviveReopen) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ASSERT_EQ(ZDBFileLock(handle), kZdbOk);
  for (DWORD id = 1; id <= 5; ++id) ASSERT_EQ(test::AddPerson(handle, id, id % 2, "p" + std::to_string(id)), kZdbOk);
  ASSERT_EQ(ZDBFileUnlock(handle), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle, 6, 0, "outside a lock"), kZdbOk);
  ZDBDone(handle);

  handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(test::WalkIds(handle, test::kPeopleById), (std::vector<DWORD>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ZDBUniqueIDGet(handle), 7u);  // the counter moved past every id written
  ZDBDone(handle);
}

}  // namespace

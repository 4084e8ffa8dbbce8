// Opening stores with ZDBInit: new stores, stores of this engine, and files that are not stores.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/store_backends.h"
#include "support/store_tables.h"
#include "support/temp_dir.h"
#include "tavobj/engine/zeldb.h"

namespace {

// On both backends.
class EngineOpenTest : public test::BackendTest {
 protected:
  // The path in location_, for both backends.
  std::string StorePath() { return location_.Path(); }
  // Only the SQLite backend keeps a store in a file; the other keeps it in a schema, which Content
  // queries through the PostgreSQL catalogue.
  bool IsFile() const { return GetParam() == test::Backend::kSqlite; }
  // A place for a store that holds nothing yet: an empty file, or an empty schema.
  void MakeEmptyPlace() {
    if (IsFile()) {
      location_.dir().WriteFile("store.tav", "");
    } else {
      ASSERT_TRUE(test::RunStoreSql(StorePath(), "CREATE SCHEMA \"" + location_.Schema() + "\""));
    }
  }
  // What the place holds: the file's bytes, or the names of the objects in the schema.
  std::string Content() {
    if (IsFile()) return std::filesystem::exists(StorePath()) ? test::TempDir::ReadFile(StorePath()) : "<none>";
    std::vector<std::vector<std::string>> rows;
    if (!test::RunStoreSql(StorePath(),
                           "SELECT CASE WHEN current_schema() IS NULL THEN '<none>' ELSE (SELECT coalesce("
                           "string_agg(c.relname, ',' ORDER BY c.relname), '') FROM pg_class c JOIN pg_namespace n"
                           " ON n.oid = c.relnamespace WHERE n.nspname = current_schema()) END",
                           &rows) ||
        rows.empty()) {
      return "<none>";
    }
    return rows[0][0];
  }
};

// A missing store is created on open, reports kZdbNoTables and has no current table, and still
// reports kZdbNoTables on a second open. Once the sample tables exist, a read-only open reports
// kZdbOk with People current: 8 fields, 4 indexes, and kPeopleById as the default index.
TEST_P(EngineOpenTest, MissingStoreBecomesStoreWithoutTables) {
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

// An empty file or schema is taken over as a new store, as a missing one is.
TEST_P(EngineOpenTest, EmptyPlaceBecomesStore) {
  MakeEmptyPlace();
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->wInitStatus, kZdbNoTables);
  ZDBDone(handle);
}

// A read-only open never creates anything. A missing store gives kZdbCannotOpen and leaves nothing
// behind. An empty place gives kZdbNotAStore and stays empty.
TEST_P(EngineOpenTest, ReadOnlyOpenNeedsAStore) {
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbCannotOpen);
  EXPECT_EQ(Content(), "<none>");

  MakeEmptyPlace();
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
  EXPECT_EQ(Content(), "");
}

// Interface version 2, a null path, flag value 8, and read-only combined with exclusive are all
// refused. The final Content check shows that none of these calls created a store.
TEST_P(EngineOpenTest, RejectsBadArguments) {
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, 2), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbBadArgument);
  EXPECT_EQ(ZDBInit(0, nullptr, 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 8, kZdbInterfaceVersion), nullptr);
  // The exclusive option needs write access.
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), kZdbOpenReadOnly | kZdbOpenExclusive, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbBadArgument);
  EXPECT_EQ(Content(), "<none>");
}

// Files that are not stores: left as they were, byte for byte, with nothing made beside them.
class EngineFileOpenTest : public ::testing::Test {
 protected:
  // The names in the temporary folder, to show that nothing was created beside a file.
  std::vector<std::string> Listing() const {
    // The names are sorted so that two listings compare equal regardless of directory order.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
};

// A linear congruential generator with a fixed seed: each call of a given size returns the same
// bytes, so a failing case repeats exactly.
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
  // The sqlite3 results go unchecked, and the caller asserts the file is non-empty instead.
  // Without a table, setting user_version still makes SQLite write a database file.
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, with_table ? "CREATE TABLE t(x); INSERT INTO t VALUES(1);" : "PRAGMA user_version = 7;", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
  return test::TempDir::ReadFile(path);
}

// Each foreign file is opened without flags, read-only, and exclusive. Every open must fail with
// kZdbNotAStore, leave the bytes unchanged, and add no file to the folder.
TEST_F(EngineFileOpenTest, FilesThatAreNotStoresAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    std::string content;
  };
  // "short file" is the 15 header characters without their NUL. "sqlite header only" is the
  // 16-byte header string plus 84 random bytes, 100 bytes in all, the size of an SQLite file
  // header.
  std::vector<Case> cases = {
      {"random bytes", RandomBytes(8192)},
      {"text file", "[Settings]\nPath=C:\\apps\n"},
      {"short file", "SQLite format 3"},
      {"sqlite header only", std::string("SQLite format 3\0", 16) + RandomBytes(84)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case rewrites the same file name, so the listing is taken after the write.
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

TEST_F(EngineFileOpenTest, OtherSqliteDatabasesAreLeftAsTheyWere) {
  for (bool with_table : {true, false}) {
    SCOPED_TRACE(with_table ? "with a table" : "empty database");
    std::string path = dir_.File(with_table ? "other.db" : "empty.db");
    std::string content = ForeignDatabase(path, with_table);
    ASSERT_FALSE(content.empty());
    // Only plain and read-only opens are tried on real SQLite databases.
    for (DWORD flags : {0u, kZdbOpenReadOnly}) {
      EXPECT_EQ(ZDBInit(0, path.c_str(), flags, kZdbInterfaceVersion), nullptr);
      EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
    }
    EXPECT_EQ(test::TempDir::ReadFile(path), content);
  }
}

TEST_F(EngineFileOpenTest, FolderIsNotAStore) {
  std::filesystem::create_directory(dir_.File("folder"));
  EXPECT_EQ(ZDBInit(0, dir_.File("folder").c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
}

// Each step damages one thing and undoes the previous damage. A dropped index still opens but
// fails validation. Field type 99 fails the open. Type 7 restored but 'Data' sized at 1048576
// fails again as damaged. Size 16 restored with catalogue version 2 reports kZdbNewerFormat.
TEST_P(EngineOpenTest, DamagedStoreFailsToOpenOrValidate) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ZDBDone(handle);

  // An index that the catalogue names is dropped behind the engine's back.
  ASSERT_TRUE(test::RunStoreSql(StorePath(), "DROP INDEX zx_2"));
  handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle), kZdbDamaged);
  ZDBDone(handle);

  // A catalogue row that no engine would write.
  ASSERT_TRUE(test::RunStoreSql(StorePath(), "UPDATE zel_fields SET type = 99 WHERE field_number = 0"));
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbDamaged);

  // Text fields whose sizes together are more than a cursor may hold.
  ASSERT_TRUE(test::RunStoreSql(StorePath(),
                                "UPDATE zel_fields SET type = 7 WHERE field_number = 0; "
                                "UPDATE zel_fields SET size = 1048576 WHERE name = 'Data'"));
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbDamaged);

  // A catalogue from a later engine.
  ASSERT_TRUE(test::RunStoreSql(StorePath(), "UPDATE zel_fields SET size = 16 WHERE name = 'Data'; "
                                             "UPDATE zel_store SET value = 2 WHERE key = 'version'"));
  EXPECT_EQ(ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbNewerFormat);
}

// On a read-only open, every writing call returns kZdbReadOnly, and ZDBUniqueIDGet returns
// kZdbNoUniqueId. Read locks and reads still work. The snapshot taken after closing matches the
// one taken before.
TEST_P(EngineOpenTest, ReadOnlyStoreRefusesWritesAndIsNotModified) {
  ZELDB* handle = ZDBInit(0, StorePath().c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle, 1, 1, "one"), kZdbOk);
  ZDBDone(handle);
  const std::string before = test::StoreSnapshot(StorePath());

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
  EXPECT_EQ(test::StoreSnapshot(StorePath()), before);
}

// Five records are written under a lock and one outside any lock; all six are on disk after
// reopen. With id 6 the highest, the next unique id is 7.
TEST_P(EngineOpenTest, CommittedWritesSurviveReopen) {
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

// Each TEST_P of EngineOpenTest runs once per backend; the TEST_F cases of EngineFileOpenTest run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, EngineOpenTest, test::AllBackends(), test::BackendName);

}  // namespace

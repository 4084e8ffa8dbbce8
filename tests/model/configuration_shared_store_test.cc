// Whole configurations in a store shared with other processes and exposed to failures: a reader
// never sees half a save, a writer killed in the middle of one leaves the store whole, a save waits
// for the write lock of another process, and a save that meets a damaged index, a full disk or a
// server that stops says so and loses or doubles nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/config_builder.h"
#include "support/child_program.h"
#include "support/model_store.h"
#include "support/store_backends.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"
#include "tavobj/configuration_obj.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/zeldb.h"
#include "tavobj/tav_database.h"
#include "tavobj/zel_recordset.h"

namespace {

// What a restore found: the revision, and whether every item's description names it.
struct Snapshot {
  DWORD revision = 0;
  int items = 0;
  bool whole = true;  // every item's description is the revision
};

Snapshot Restore(CTavDatabase* database, DWORD id) {
  CConfigurationObj config;
  config.Restore(database, id);
  Snapshot seen;
  seen.revision = config.GetRevision();
  const std::string revision = std::to_string(seen.revision);
  bench::ForEachItem(&config, [&](CItemObj* item) {
    ++seen.items;
    if (item->m_Description != revision.c_str()) seen.whole = false;
  });
  return seen;
}

// Stores a configuration of `items` items in groups of 50, described as revision 1; its id.
DWORD StoreConfiguration(CTavDatabase* database, int items) {
  std::unique_ptr<CApplicationObj> application =
      bench::StoreApplication(database, "Editor", test::DataFile("exe/app32.exe").c_str());
  std::unique_ptr<CConfigurationObj> config = bench::BuildConfiguration("Sales", items, 50, *application, "1");
  config->Append(database);
  EXPECT_EQ(database->GetLastError(), kZdbOk);
  EXPECT_EQ(config->GetRevision(), 1u);
  return config->GetId();
}

// The revision a "saved <revision>" line of config_child names.
DWORD SavedRevision(const std::string& line) { return static_cast<DWORD>(std::stoul(line.substr(line.find(' ') + 1))); }

// On a store file and on a server store, with writers in other processes (config_child).
class SharedConfigurationStoreTest : public test::ModelStoreTest {
 protected:
  // A save to a server pays a round trip per row: the server cases take smaller configurations and
  // fewer rounds, so that they last about as long as the file cases.
  int OnFileOrServer(int on_file, int on_server) const {
    return GetParam() == test::Backend::kSqlite ? on_file : on_server;
  }
};

TEST_P(SharedConfigurationStoreTest, AReaderNeverSeesTwoRevisionsInOneRestore) {
  const int items = OnFileOrServer(1000, 300);
  const DWORD id = StoreConfiguration(&database_, items);

  test::ChildProgram writer("config_child", {"write-loop", StorePath(), std::to_string(id), "0"});
  ASSERT_TRUE(writer.started());
  ASSERT_EQ(writer.ReadLine(60000), "ready");
  std::set<DWORD> revisions;
  int restores = 0, saves = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((saves < 8 || revisions.size() < 3) && std::chrono::steady_clock::now() < deadline) {
    const Snapshot seen = Restore(&database_, id);
    ASSERT_EQ(database_.GetLastError(), kZdbOk);
    ++restores;
    revisions.insert(seen.revision);
    EXPECT_EQ(seen.items, items);
    ASSERT_TRUE(seen.whole) << "restore " << restores << " saw revision " << seen.revision << " in part";
    for (std::string line; !(line = writer.ReadLine(1)).empty();) {
      ASSERT_EQ(line.rfind("saved ", 0), 0u) << line;
      ++saves;
    }
  }
  writer.Kill(SIGKILL);
  writer.Wait();
  EXPECT_GE(saves, 8) << "the writer was too slow to be watched";
  EXPECT_GE(revisions.size(), 3u) << "the reader met the writer too seldom: " << restores << " restores";
}

TEST_P(SharedConfigurationStoreTest, AWriterKilledDuringSaveLeavesTheConfigurationWhole) {
  const int items = OnFileOrServer(200, 100);
  const int kills = OnFileOrServer(100, 40);
  const DWORD id = StoreConfiguration(&database_, items);
  database_.Close();
  std::mt19937 random(12);
  DWORD reported = 1;  // the last revision a writer reported saved
  int killed_in_a_save = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    test::ChildProgram writer("config_child", {"write-loop", StorePath(), std::to_string(id), "0"});
    ASSERT_TRUE(writer.started());
    ASSERT_EQ(writer.ReadLine(60000), "ready");
    // The writer saves back to back; a moment up to about two saves later falls into one.
    const auto moment = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 250)(random));
    for (const auto until = std::chrono::steady_clock::now() + moment; std::chrono::steady_clock::now() < until;) {
      const std::string line = writer.ReadLine(1);
      if (!line.empty()) reported = SavedRevision(line);
    }
    writer.Kill(SIGKILL);
    EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
    for (std::string line; !(line = writer.ReadLine(100)).empty();) reported = SavedRevision(line);

    CTavDatabase database;
    ASSERT_EQ(database.Open(StorePath().c_str(), 0, 0), 1);
    ASSERT_EQ(database.IsValid(), 1) << ZDBStatusText(database.GetLastError());
    const Snapshot seen = Restore(&database, id);
    ASSERT_EQ(database.GetLastError(), kZdbOk);
    EXPECT_EQ(seen.items, items);
    EXPECT_TRUE(seen.whole) << "revision " << seen.revision;
    ASSERT_TRUE(seen.revision == reported || seen.revision == reported + 1)
        << "reported " << reported << ", stored " << seen.revision;
    if (seen.revision == reported) ++killed_in_a_save;
    reported = seen.revision;
  }
  EXPECT_GT(killed_in_a_save, kills / 2) << "too few kills fell into a save";
}

TEST_P(SharedConfigurationStoreTest, ASaveIsKeptOutByTheWriteLockOfAnotherProcessUntilItIsReleased) {
  constexpr int kItems = 100;
  constexpr int kHoldMs = 2000;
  const DWORD id = StoreConfiguration(&database_, kItems);
  CConfigurationObj config;
  config.Restore(&database_, id);
  const auto set_revision = [&](const char* revision) {
    bench::ForEachItem(&config, [&](CItemObj* item) { item->m_Description = revision; });
  };

  test::ChildProgram holder("config_child", {"hold-write", StorePath(), std::to_string(kHoldMs)});
  ASSERT_TRUE(holder.started());
  ASSERT_EQ(holder.ReadLine(), "locked");
  const auto locked = std::chrono::steady_clock::now();

  // A short wait runs out: the lock's status, and the store still holds revision 1.
  ZDBSetLockTimeout(database_.GetHandle(), 100);
  set_revision("2");
  config.Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbBusy);
  EXPECT_EQ(config.GetRevision(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - locked, std::chrono::milliseconds(kHoldMs));
  const Snapshot before = Restore(&database_, id);
  EXPECT_EQ(before.revision, 1u);
  EXPECT_TRUE(before.whole);

  // A long one lasts until the other process lets go, and the save then goes through whole.
  ZDBSetLockTimeout(database_.GetHandle(), 60000);
  config.Save(&database_);
  EXPECT_EQ(database_.GetLastError(), kZdbOk);
  EXPECT_GE(std::chrono::steady_clock::now() - locked, std::chrono::milliseconds(kHoldMs - 100));
  EXPECT_EQ(holder.Wait(), 0);
  const Snapshot after = Restore(&database_, id);
  EXPECT_EQ(after.revision, 2u);
  EXPECT_TRUE(after.whole);
  EXPECT_EQ(after.items, kItems);
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedConfigurationStoreTest, test::AllBackends(), test::BackendName);

// A server store whose server stops while a writer in another process saves.
class ServerConfigurationStoreTest : public test::PlatformTest {
 protected:
  void SetUp() override {
    if (test::TestServerUri().empty()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
  }
  // The store in schema "site" of `server`, holding a configuration of `items` items whose Id goes
  // to *id.
  static std::string StoreOnServer(const test::PrivateServer& server, int items, DWORD* id) {
    const std::string path = server.uri() + "&schema=site";
    CTavDatabase database;
    EXPECT_EQ(database.Open(path.c_str(), 0, 0), 1);
    *id = StoreConfiguration(&database, items);
    return path;
  }
};

TEST_F(ServerConfigurationStoreTest, AServerThatStopsDuringASaveLosesNoSavedRevisionAndOpensAgain) {
  constexpr int kItems = 200;
  test::PrivateServer server;
  ASSERT_TRUE(server.started());
  DWORD id = 0;
  const std::string path = StoreOnServer(server, kItems, &id);
  ASSERT_FALSE(HasFailure());

  test::ChildProgram writer("config_child", {"write-loop", path, std::to_string(id), "0"});
  ASSERT_TRUE(writer.started());
  ASSERT_EQ(writer.ReadLine(60000), "ready");
  DWORD reported = 1;
  while (reported < 4) {
    const std::string line = writer.ReadLine(60000);
    ASSERT_EQ(line.rfind("saved ", 0), 0u) << line;
    reported = SavedRevision(line);
  }
  ASSERT_TRUE(server.Stop());
  // The writer tells why it stopped: the connection is gone.
  std::string last;
  for (std::string line; !(line = writer.ReadLine(60000)).empty();) {
    if (line.rfind("saved ", 0) == 0) reported = SavedRevision(line);
    last = line;
  }
  EXPECT_EQ(last, "failed " + std::to_string(kZdbConnectionLost));
  EXPECT_EQ(writer.Wait(), 4);

  ASSERT_TRUE(server.Start());
  CTavDatabase database;
  ASSERT_EQ(database.Open(path.c_str(), 0, 0), 1);
  ASSERT_EQ(database.IsValid(), 1) << ZDBStatusText(database.GetLastError());
  const Snapshot seen = Restore(&database, id);
  ASSERT_EQ(database.GetLastError(), kZdbOk);
  EXPECT_EQ(seen.items, kItems);
  EXPECT_TRUE(seen.whole) << "revision " << seen.revision;
  // Every revision the writer was told was saved is there; a save whose answer the stop cut off
  // may be there too.
  EXPECT_TRUE(seen.revision == reported || seen.revision == reported + 1)
      << "reported " << reported << ", stored " << seen.revision;
}

// The nodes of a restored configuration's tree, the configuration's own node included.
int NodesOf(CBrowsableObj* node) {
  int nodes = 1;
  CObList* children = node->GetNodes();
  for (POSITION at = children ? children->GetHeadPosition() : nullptr; at;) {
    nodes += NodesOf(static_cast<CBrowsableObj*>(children->GetNext(at)));
  }
  return nodes;
}

TEST_F(ServerConfigurationStoreTest, AServerThatStopsDuringARestoreOrARemoveLeavesEveryConfigurationWhole) {
  constexpr int kItems = 100;
  // A reader restoring one configuration; a writer appending and removing others.
  for (const char* command : {"read-loop", "churn"}) {
    SCOPED_TRACE(command);
    test::PrivateServer server;
    ASSERT_TRUE(server.started());
    DWORD id = 0;
    const std::string path = StoreOnServer(server, kItems, &id);
    ASSERT_FALSE(HasFailure());
    const std::string argument = std::string(command) == "churn" ? std::to_string(kItems) : std::to_string(id);
    test::ChildProgram child("config_child", {command, path, argument});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(child.ReadLine(60000), "ready");
    for (int done = 0; done < 4; ++done) ASSERT_NE(child.ReadLine(60000).rfind("failed", 0), 0u);
    ASSERT_TRUE(server.Stop());
    std::string last;
    for (std::string line; !(line = child.ReadLine(60000)).empty();) last = line;
    EXPECT_EQ(last, "failed " + std::to_string(kZdbConnectionLost));
    EXPECT_EQ(child.Wait(), 4);

    // Each configuration stored is whole, and no row lies outside them: a removal or an append that
    // the stop cut off left all of its configuration or none.
    ASSERT_TRUE(server.Start());
    CTavDatabase database;
    ASSERT_EQ(database.Open(path.c_str(), 0, 0), 1);
    std::vector<DWORD> stored;
    CZelRecordset* desktops = database.GetRecordset("Desktops");
    ASSERT_NE(desktops, nullptr);
    for (desktops->MoveFirst(); !desktops->IsEOF(); desktops->MoveNext()) {
      if (desktops->Edit()) stored.push_back(desktops->GetFieldInfo("Id").AsDWord());
    }
    database.ReleaseRecordset(desktops);
    EXPECT_NE(std::find(stored.begin(), stored.end(), id), stored.end());
    EXPECT_LE(stored.size(), 2u);  // the one stored first, and one that the writer was churning
    LONG nodes = 0;
    for (DWORD config_id : stored) {
      CConfigurationObj config;
      config.Restore(&database, config_id);
      ASSERT_EQ(database.GetLastError(), kZdbOk);
      int items = 0;
      bench::ForEachItem(&config, [&](CItemObj*) { ++items; });
      EXPECT_EQ(items, kItems);
      nodes += NodesOf(&config);
    }
    CZelRecordset* all_nodes = database.GetRecordset("Nodes");
    ASSERT_NE(all_nodes, nullptr);
    EXPECT_EQ(all_nodes->GetRecordCount(), nodes);
    database.ReleaseRecordset(all_nodes);
  }
}

// Store files only: damage below the engine and a disk that fills up.
class ConfigurationStoreFileTest : public test::PlatformTest {
 protected:
  std::string path_ = root_.File("DESKTOPS.TAV");
};

// Overwrites the first page of SQL index `index` of the store at `path` with zeros, so that every
// walk in that index fails while the rest of the store reads as before.
void DamageIndex(const std::string& path, const char* index) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &query, nullptr),
            SQLITE_OK);
  sqlite3_bind_text(query, 1, index, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const sqlite3_int64 page = sqlite3_column_int64(query, 0);
  sqlite3_finalize(query);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &query, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const sqlite3_int64 page_size = sqlite3_column_int64(query, 0);
  sqlite3_finalize(query);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page - 1) * page_size);
  const std::string zeros(static_cast<size_t>(page_size), '\0');
  file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  ASSERT_TRUE(file.good());
}

// The rows of the SQL table of store table `number`, counted without any index.
int64_t RowCount(const std::string& path, int number) {
  sqlite3* db = nullptr;
  sqlite3_stmt* query = nullptr;
  int64_t count = -1;
  const std::string sql = "SELECT count(*) FROM zt_" + std::to_string(number) + " NOT INDEXED";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW) {
    count = sqlite3_column_int64(query, 0);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return count;
}

TEST_F(ConfigurationStoreFileTest, ASaveThatMeetsAnEngineErrorInTheWalkStopsAndDoublesNothing) {
  constexpr int kNodesTable = 10;
  CConfigurationObj config;
  {
    CTavDatabase database;
    ASSERT_EQ(database.Open(path_.c_str(), 0, 0), 1);
    config.Restore(&database, StoreConfiguration(&database, 20));
  }
  const int64_t nodes = RowCount(path_, kNodesTable);
  ASSERT_GT(nodes, 20);
  DamageIndex(path_, "zx_12");  // Nodes by ParentId: the walk over child rows

  CTavDatabase database;
  ASSERT_EQ(database.Open(path_.c_str(), 0, 0), 1);
  bench::ForEachItem(&config, [](CItemObj* item) { item->m_Description = "changed"; });
  config.Save(&database);
  // The walk's status, or the lock's when the engine will not commit work that met a damaged
  // store: either way the failure is told and no child has a second row.
  const WORD status = database.GetLastError();
  EXPECT_TRUE(status == kZdbDamaged || status == kZdbCommitFailed) << ZDBStatusText(status);
  database.Close();
  EXPECT_EQ(RowCount(path_, kNodesTable), nodes);
}

TEST_F(ConfigurationStoreFileTest, ASaveOnAFullDiskStoresNothingAndSaysSo) {
  test::TmpfsMount disk(root_.File("disk"), 2 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  const std::string path = disk.File("DESKTOPS.TAV");
  CTavDatabase database;
  ASSERT_EQ(database.Open(path.c_str(), 0, 0), 1);
  // More description text than the room left holds, however few pages a rewrite touches.
  constexpr int kItems = 400;
  const DWORD id = StoreConfiguration(&database, kItems);
  CConfigurationObj config;
  config.Restore(&database, id);

  // Every description long, so that the save needs more room than is left.
  ASSERT_TRUE(disk.FillLeaving(64 * 1024));
  const std::string long_text(250, 'x');
  bench::ForEachItem(&config, [&](CItemObj* item) { item->m_Description = long_text.c_str(); });
  config.Save(&database);
  const WORD status = database.GetLastError();
  EXPECT_TRUE(status == kZdbDiskFull || status == kZdbCommitFailed) << ZDBStatusText(status);
  EXPECT_EQ(config.GetRevision(), 1u);  // what the store still holds
  EXPECT_EQ(Restore(&database, id).revision, 1u);

  disk.RemoveFiller();
  bench::ForEachItem(&config, [](CItemObj* item) { item->m_Description = "2"; });
  config.Save(&database);
  EXPECT_EQ(database.GetLastError(), kZdbOk);
  const Snapshot seen = Restore(&database, id);
  EXPECT_EQ(seen.revision, 2u);
  EXPECT_TRUE(seen.whole);
  EXPECT_EQ(seen.items, kItems);
}

}  // namespace

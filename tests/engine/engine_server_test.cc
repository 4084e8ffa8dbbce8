// Stores on a PostgreSQL server: what only a server store has — store URIs and their passwords,
// credentials, schemas of others, a server that takes no writes, a server that goes away, and the
// server's plans for the cursor queries. What every store does is tested on both backends in the
// other engine suites.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/postgres/pg_backend.h"
#include "engine/postgres/pg_sql.h"
#include "engine/server_uri.h"
#include "support/store_backends.h"
#include "support/store_tables.h"
#include "support/temp_dir.h"
#include "tavobj/engine/store_path.h"
#include "tavobj/engine/zeldb.h"

namespace {

TEST(StorePathTest, WhatIsShownNeverHoldsAPassword) {
  struct Case {
    const char* path;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://tav:s3cret@db.example.org:5433/site?schema=sales", "postgresql://tav@db.example.org:5433/site?schema=sales"},
      {"postgres://tav:p%40ss@/site?host=/run/pg&password=again&sslpassword=key", "postgres://tav@/site?host=/run/pg"},
      {"postgresql:///site?password=s3cret&user=tav", "postgresql:///site?user=tav"},
      {"postgresql://h1:5432,h2:5433/site?pass%77ord=s3cret", "postgresql://h1:5432,h2:5433/site"},
      {"postgresql://tav:a:b@host", "postgresql://tav@host"},  // a password holding ':'
      {"postgresql://host/db?user=a@b", "postgresql://host/db?user=a@b"},
      {"/srv/tav/DESKTOPS.TAV", "/srv/tav/DESKTOPS.TAV"},
      {"D:\\TAV\\DESKTOPS.TAV", "D:\\TAV\\DESKTOPS.TAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ZdbStorePathForDisplay(c.path), c.shown);
  }
  EXPECT_EQ(ZdbStorePathForDisplay(nullptr), "");
  EXPECT_TRUE(ZdbIsServerStorePath("postgres://host/db"));
  EXPECT_FALSE(ZdbIsServerStorePath("postgresql:/host/db"));
  EXPECT_FALSE(ZdbIsServerStorePath(nullptr));
}

TEST(StorePathTest, TheSchemaParameterMustBeAPlainName) {
  const char* const refused[] = {
      "postgresql:///db?schema=Sales",         "postgresql:///db?schema=1sales",
      "postgresql:///db?schema=a-b",           "postgresql:///db?schema=",
      "postgresql:///db?schema=a&schema=b",    "postgresql:///db?schema=x%22%3B%20DROP%20SCHEMA%20y",
      "postgresql:///db?schema=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
  };
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ZDBInit(0, path, 0, kZdbInterfaceVersion), nullptr);
    EXPECT_EQ(ZDBInitError(), kZdbBadArgument);
  }
  engine::ServerAddress address;
  ASSERT_EQ(engine::ParseServerAddress("postgresql://u:p@h/db?sslmode=disable&schema=site_2&port=5", &address), kZdbOk);
  EXPECT_EQ(address.schema, "site_2");
  EXPECT_EQ(address.conninfo, "postgresql://u:p@h/db?sslmode=disable&port=5");  // the password goes to libpq
  ASSERT_EQ(engine::ParseServerAddress("postgresql:///db", &address), kZdbOk);
  EXPECT_EQ(address.schema, engine::kDefaultStoreSchema);
}

class ServerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::TestServerUri().empty()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
  }
  // A new store with the sample tables and people 1..count; null when that failed.
  ZELDB* SampleStore(const std::string& path, DWORD count) {
    ZELDB* handle = ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion);
    if (!handle) return nullptr;
    EXPECT_EQ(test::AddSampleTables(handle), kZdbOk);
    for (DWORD id = 1; id <= count; ++id) EXPECT_EQ(test::AddPerson(handle, id, id % 2, "p" + std::to_string(id)), kZdbOk);
    return handle;
  }

  test::StoreLocation location_{test::Backend::kPostgres};
};

TEST_F(ServerStoreTest, UnreachableServersAndMissingDatabasesCannotOpen) {
  const std::string path = location_.Path();
  for (const std::string& wrong : {path + "&host=/nonexistent/socket/folder", path + "&dbname=no_such_database"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(ZDBInit(0, wrong.c_str(), 0, kZdbInterfaceVersion), nullptr);
    EXPECT_EQ(ZDBInitError(), kZdbCannotOpen);
  }
}

TEST_F(ServerStoreTest, CredentialsComeFromTheUriTheEnvironmentOrAPasswordFile) {
  const std::string with_password = test::TestServerPasswordUri();
  if (with_password.empty()) GTEST_SKIP() << "the test server has no role with a password";
  engine::ServerUri parts;
  ASSERT_TRUE(engine::SplitServerUri(with_password, &parts));
  ASSERT_TRUE(parts.has_password);
  const std::string secret = engine::PercentDecode(parts.password);
  const std::string schema = "&schema=" + location_.Schema();
  location_.Path();  // the schema is dropped at the end
  const std::string without_password = engine::JoinServerUri(parts, false) + schema;

  ZELDB* handle = ZDBInit(0, (with_password + schema).c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr) << ZDBInitError();
  EXPECT_EQ(handle->wInitStatus, kZdbNoTables);
  ZDBDone(handle);

  engine::ServerUri wrong = parts;
  wrong.password = "not-" + parts.password;
  EXPECT_EQ(ZDBInit(0, (engine::JoinServerUri(wrong, true) + schema).c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbCannotOpen);
  EXPECT_EQ(ZDBInit(0, without_password.c_str(), 0, kZdbInterfaceVersion), nullptr);

  ASSERT_EQ(setenv("PGPASSWORD", secret.c_str(), 1), 0);
  handle = ZDBInit(0, without_password.c_str(), 0, kZdbInterfaceVersion);
  unsetenv("PGPASSWORD");
  EXPECT_NE(handle, nullptr);
  if (handle) ZDBDone(handle);

  test::TempDir home;
  const std::string password_file = home.WriteFile(".pgpass", "*:*:*:" + parts.user + ":" + secret + "\n");
  ASSERT_EQ(chmod(password_file.c_str(), 0600), 0);  // libpq ignores a password file others may read
  ASSERT_EQ(setenv("PGPASSFILE", password_file.c_str(), 1), 0);
  handle = ZDBInit(0, without_password.c_str(), 0, kZdbInterfaceVersion);
  unsetenv("PGPASSFILE");
  EXPECT_NE(handle, nullptr);
  if (handle) ZDBDone(handle);
}

TEST_F(ServerStoreTest, SchemasOfOthersAreLeftAsTheyWere) {
  struct Case {
    const char* what;
    const char* sql;  // run with the schema as the search path, after it is made
  };
  const Case cases[] = {
      {"a table of someone else", "CREATE TABLE other(x integer); INSERT INTO other VALUES (7)"},
      {"a zel_store of another shape", "CREATE TABLE zel_store(key text, value text); "
                                       "INSERT INTO zel_store VALUES ('format', 'record store')"},
      {"a zel_store without the mark", "CREATE TABLE zel_store(key text PRIMARY KEY, value bigint NOT NULL); "
                                       "INSERT INTO zel_store VALUES ('version', 1)"},
      {"only a function", "CREATE FUNCTION answer() RETURNS integer LANGUAGE sql AS 'SELECT 42'"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "foreign" + std::to_string(number++);
    const std::string path = location_.Path(name);
    ASSERT_TRUE(test::RunStoreSql(path, "CREATE SCHEMA \"" + location_.Schema(name) + "\"; " + c.sql));
    const std::string before = test::StoreSnapshot(path);
    for (DWORD flags : {0u, kZdbOpenReadOnly, kZdbOpenExclusive}) {
      EXPECT_EQ(ZDBInit(0, path.c_str(), flags, kZdbInterfaceVersion), nullptr);
      EXPECT_EQ(ZDBInitError(), kZdbNotAStore);
    }
    EXPECT_EQ(test::StoreSnapshot(path), before);
  }
}

TEST_F(ServerStoreTest, AServerThatTakesNoWritesIsAReadOnlyMedium) {
  const std::string path = location_.Path();
  ZELDB* handle = SampleStore(path, 3);
  ASSERT_NE(handle, nullptr);
  ZDBDone(handle);
  const std::string read_only_server = path + "&options=-c%20default_transaction_read_only%3Don";
  EXPECT_EQ(ZDBInit(0, read_only_server.c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbReadOnlyMedium);
  handle = ZDBInit(0, read_only_server.c_str(), kZdbOpenReadOnly, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(test::WalkIds(handle, test::kPeopleById), (std::vector<DWORD>{1, 2, 3}));
  ZDBDone(handle);
}

TEST_F(ServerStoreTest, AServerThatGoesAwayGivesAClearStatusAndLosesNothingCommitted) {
  test::PrivateServer server;
  ASSERT_TRUE(server.started());
  const std::string path = server.uri() + "&schema=site";
  ZELDB* handle = SampleStore(path, 3);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(ZDBFileLock(handle), kZdbOk);
  ASSERT_EQ(test::AddPerson(handle, 4, 0, "not yet committed"), kZdbOk);

  ASSERT_TRUE(server.Stop());
  EXPECT_EQ(test::AddPerson(handle, 5, 0, "server gone"), kZdbConnectionLost);
  EXPECT_EQ(ZDBFileUnlock(handle), kZdbConnectionLost);
  EXPECT_EQ(ZDBRecordSkip(handle, test::kPeopleById, kZdbSkipFirst), kZdbConnectionLost);
  EXPECT_EQ(ZDBFileLock(handle), kZdbConnectionLost);
  EXPECT_EQ(ZDBReadLock(handle), kZdbConnectionLost);
  EXPECT_EQ(ZDBUniqueIDGet(handle), kZdbNoUniqueId);
  ZDBDone(handle);
  EXPECT_EQ(ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion), nullptr);
  EXPECT_EQ(ZDBInitError(), kZdbCannotOpen);

  ASSERT_TRUE(server.Start());
  handle = ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ZDBValidateZelDB(handle), kZdbOk);
  EXPECT_EQ(test::WalkIds(handle, test::kPeopleById), (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(test::AddPerson(handle, 4, 0, "after the restart"), kZdbOk);
  ZDBDone(handle);
}

// Every query that moves a cursor is served by its index on the server: with sequential scans and
// sorts turned off, no plan has either (a plan that needed one would still show it).
TEST_F(ServerStoreTest, RunQueriesAreServedByTheirIndex) {
  const std::string path = location_.Path();
  ZELDB* handle = SampleStore(path, 2);
  ASSERT_NE(handle, nullptr);
  ZDBDone(handle);

  engine::ServerAddress address;
  ASSERT_EQ(engine::ParseServerAddress(path, &address), kZdbOk);
  engine::postgres::PostgresBackend backend(address);
  ASSERT_EQ(backend.Open(kZdbOpenReadOnly), kZdbOk);
  engine::CatalogueRows rows;
  ASSERT_EQ(backend.ReadCatalogue(&rows), kZdbOk);
  engine::Catalogue catalogue;
  ASSERT_EQ(catalogue.Load(rows), kZdbOk);
  backend.Close();

  using engine::postgres::RunQuery;
  int checked = 0;
  for (const auto& table : catalogue.tables()) {
    std::vector<engine::postgres::RunOrder> orders = {{}};
    for (DWORD field : table->key_fields) orders.push_back({static_cast<int>(field), table->IsUniqueKey(field)});
    for (const auto& order : orders) {
      for (RunQuery query : {RunQuery::kFirst, RunQuery::kLast, RunQuery::kAfter, RunQuery::kBefore, RunQuery::kFrom,
                             RunQuery::kAt}) {
        const std::string sql = engine::postgres::RunQuerySql(address.schema, *table, order, query);
        if (sql.empty()) continue;
        // The parameters' values: a key of the key field's type, a position, a limit.
        std::vector<std::string> values;
        if (engine::postgres::UsesKey(order, query)) {
          const BYTE type = table->fields[static_cast<size_t>(order.key_field)].type;
          values.push_back(engine::postgres::ColumnType(type) == "bigint" ? "1::bigint" : "'\\x41'::bytea");
        }
        if (engine::postgres::UsesPosition(order, query)) values.push_back("1::bigint");
        if (engine::postgres::UsesLimit(query)) values.push_back("8::bigint");
        std::string arguments;
        for (const std::string& value : values) arguments += (arguments.empty() ? "" : ", ") + value;
        const std::string explain = "SET enable_seqscan = off; SET enable_sort = off; SET enable_bitmapscan = off; "
                                    "PREPARE run AS " + sql + "; EXPLAIN EXECUTE run" +
                                    (arguments.empty() ? "" : "(" + arguments + ")");
        std::vector<std::vector<std::string>> plan;
        ASSERT_TRUE(test::RunStoreSql(path, explain, &plan)) << explain;
        std::string text;
        for (const auto& line : plan) text += line[0] + "\n";
        SCOPED_TRACE(sql + "\n" + text);
        EXPECT_EQ(text.find("Seq Scan"), std::string::npos);
        EXPECT_EQ(text.find("Sort"), std::string::npos);
        EXPECT_NE(text.find("Index"), std::string::npos);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 30);
}

}  // namespace

#include "support/store_backends.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "engine/server_uri.h"
#include "support/child_program.h"
#include "tavobj/engine/store_path.h"

namespace test {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// `name` as a piece of a schema name: lowercase letters, digits and '_'.
std::string SchemaPiece(const std::string& name) {
  std::string piece;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    piece += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return piece;
}

// Rows of a result as text.
void TakeRows(PGresult* result, std::vector<std::vector<std::string>>* rows) {
  if (!rows) return;
  rows->clear();
  for (int row = 0; row < PQntuples(result); ++row) {
    std::vector<std::string> cells;
    for (int column = 0; column < PQnfields(result); ++column) cells.emplace_back(PQgetvalue(result, row, column));
    rows->push_back(std::move(cells));
  }
}

bool RunServerSql(const std::string& uri, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  engine::ServerAddress address;
  if (engine::ParseServerAddress(uri, &address) != 0) return false;
  PGconn* conn = PQconnectdb(address.conninfo.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    const char* values[] = {address.schema.c_str()};
    PGresult* set = PQexecParams(conn, "SELECT pg_catalog.set_config('search_path', $1, false)", 1, nullptr, values,
                                 nullptr, nullptr, 0);
    ok = PQresultStatus(set) == PGRES_TUPLES_OK;
    PQclear(set);
  }
  if (ok) {
    PGresult* result = PQexec(conn, sql.c_str());
    ok = PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
    if (ok) TakeRows(result, rows);
    PQclear(result);
  }
  PQfinish(conn);
  return ok;
}

bool RunFileSql(const std::string& path, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
  if (rows) rows->clear();
  const char* next = sql.c_str();
  while (ok && *next) {
    sqlite3_stmt* statement = nullptr;
    ok = sqlite3_prepare_v2(db, next, -1, &statement, &next) == SQLITE_OK;
    if (!ok || !statement) break;
    if (rows) rows->clear();
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<std::string> cells;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        const unsigned char* text = sqlite3_column_text(statement, column);
        cells.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      if (rows) rows->push_back(std::move(cells));
    }
    ok = rc == SQLITE_DONE;
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace

std::string TestServerUri() { return Environment("TAVOBJ_TEST_PG_URI"); }

std::string TestServerPasswordUri() { return Environment("TAVOBJ_TEST_PG_PASSWORD_URI"); }

StoreLocation::StoreLocation(Backend backend) : backend_(backend) {
  static std::atomic<int> counter{0};
  prefix_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

StoreLocation::~StoreLocation() {
  if (schemas_.empty()) return;
  engine::ServerAddress address;
  if (engine::ParseServerAddress(TestServerUri(), &address) != 0) return;
  PGconn* conn = PQconnectdb(address.conninfo.c_str());
  if (PQstatus(conn) == CONNECTION_OK) {
    PQclear(PQexec(conn, "SET lock_timeout = '10s'; SET client_min_messages = warning"));
    for (const std::string& schema : schemas_) {
      // The schema name is made here from a number and a file name, and quoted.
      PQclear(PQexec(conn, ("DROP SCHEMA IF EXISTS \"" + schema + "\" CASCADE").c_str()));
    }
  }
  PQfinish(conn);
}

bool StoreLocation::available() const { return backend_ == Backend::kSqlite || !TestServerUri().empty(); }

std::string StoreLocation::Schema(const std::string& name) const {
  return (prefix_ + "_" + SchemaPiece(name)).substr(0, 63);
}

std::string StoreLocation::Path(const std::string& name) {
  if (backend_ == Backend::kSqlite) return dir_.File(name);
  const std::string schema = Schema(name);
  bool known = false;
  for (const std::string& handed_out : schemas_) known = known || handed_out == schema;
  if (!known) schemas_.push_back(schema);
  const std::string base = TestServerUri();
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "schema=" + schema;
}

bool RunStoreSql(const std::string& path, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  return ZdbIsServerStorePath(path.c_str()) ? RunServerSql(path, sql, rows) : RunFileSql(path, sql, rows);
}

std::string StoreSnapshot(const std::string& path) {
  if (!ZdbIsServerStorePath(path.c_str())) return TempDir::ReadFile(path);
  std::vector<std::vector<std::string>> tables;
  if (!RunServerSql(path, "SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY 1",
                    &tables)) {
    return "<unreadable>";
  }
  std::string snapshot;
  for (const auto& table : tables) {
    std::vector<std::vector<std::string>> rows;
    // The name comes from the server's own catalogue, quoted.
    RunServerSql(path, "SELECT * FROM \"" + table[0] + "\" ORDER BY 1", &rows);
    snapshot += table[0] + ":\n";
    for (const auto& row : rows) {
      for (const auto& cell : row) snapshot += cell + "|";
      snapshot += "\n";
    }
  }
  return snapshot;
}

PrivateServer::PrivateServer() { Start(); }

PrivateServer::~PrivateServer() {
  if (running_) Stop();
}

bool PrivateServer::Start() {
  ChildProgram script(TAVOBJ_PG_CLUSTER_SCRIPT, {"start", dir_.path()});
  const std::string uri = script.ReadLine(60000);
  running_ = script.Wait() == 0 && !uri.empty();
  if (running_) uri_ = uri;
  return running_;
}

bool PrivateServer::Stop() {
  ChildProgram script(TAVOBJ_PG_CLUSTER_SCRIPT, {"stop", dir_.path()});
  const bool stopped = script.Wait() == 0;
  if (stopped) running_ = false;
  return stopped;
}

::testing::internal::ParamGenerator<Backend> AllBackends() {
  return ::testing::Values(Backend::kSqlite, Backend::kPostgres);
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
}

void BackendTest::SetUp() {
  if (!location_.available()) GTEST_SKIP() << "no test server: run the tests with tests/support/pg_cluster.sh run";
}

}  // namespace test

/*
 * Gives the store benchmarks a baseline written straight on libpq. PgConnection connects, creates
 * a schema of its own, points the search path at it and creates the tables there, then prepares
 * the statements that begin and commit transactions; MakePgConfigRows hands that connection to
 * MakeStatementConfigRows. Each PgStatement is prepared on the server: values are bound in order,
 * the first Step sends them and takes the whole answer, and after the last row Step returns false
 * and resets. Parameters and results travel in binary form, so integers cross as 8 big-endian
 * bytes.
 */
#include "pg_config_rows.h"

#include <endian.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "statement_config_rows.h"

namespace bench {

namespace {

// The tables, in the schema that the session's search path names. Each non-unique index ends in
// pos, so that the rows of one key come in stored order straight from the index.
const char kSchema[] =
    "CREATE TABLE desktops(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, zeloid bytea NOT NULL,"
    " id bigint NOT NULL, name text NOT NULL, is_active bigint NOT NULL, roaming bigint NOT NULL,"
    " local bigint NOT NULL, revision bigint NOT NULL, hash bigint NOT NULL, revision_date bytea NOT NULL);"
    "CREATE INDEX desktops_by_guid ON desktops(zeloid, pos);"
    "CREATE UNIQUE INDEX desktops_by_id ON desktops(id);"
    "CREATE UNIQUE INDEX desktops_by_hash ON desktops(hash);"
    "CREATE TABLE policies(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, config_id bigint NOT NULL,"
    " policy_id bigint NOT NULL, provider bytea NOT NULL, ordinal bigint NOT NULL, key bigint NOT NULL,"
    " sub_key text NOT NULL, value_name text NOT NULL, value_type bigint NOT NULL, value bytea NOT NULL,"
    " state bigint NOT NULL);"
    "CREATE INDEX policies_by_config ON policies(config_id, pos);"
    "CREATE UNIQUE INDEX policies_by_id ON policies(policy_id);"
    "CREATE INDEX policies_by_provider ON policies(provider, pos);"
    "CREATE TABLE rights(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " owner_id bigint NOT NULL, ordinal bigint NOT NULL, type bigint NOT NULL, name text NOT NULL,"
    " address bytea NOT NULL, server text NOT NULL, site text NOT NULL, net_type bigint NOT NULL,"
    " flags bigint NOT NULL);"
    "CREATE UNIQUE INDEX rights_by_id ON rights(id);"
    "CREATE INDEX rights_by_owner ON rights(owner_id, pos);"
    "CREATE INDEX rights_by_name ON rights(name, pos);"
    "CREATE TABLE nodes(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, config_id bigint NOT NULL,"
    " id bigint NOT NULL, parent_id bigint NOT NULL, ordinal bigint NOT NULL, type bigint NOT NULL,"
    " name text NOT NULL, description text NOT NULL, show_mode bigint NOT NULL, network_mask bigint NOT NULL,"
    " icon_path text NOT NULL, icon_index bigint NOT NULL, hot_key bigint NOT NULL, help_text text NOT NULL);"
    "CREATE INDEX nodes_by_config ON nodes(config_id, pos);"
    "CREATE UNIQUE INDEX nodes_by_id ON nodes(id);"
    "CREATE INDEX nodes_by_parent ON nodes(parent_id, pos);"
    "CREATE TABLE groups(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " \"left\" bigint NOT NULL, top bigint NOT NULL, \"right\" bigint NOT NULL, bottom bigint NOT NULL,"
    " z_order bigint NOT NULL, platform_mask bigint NOT NULL);"
    "CREATE UNIQUE INDEX groups_by_id ON groups(id);"
    "CREATE TABLE items(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
    " app_id bigint NOT NULL, arguments text NOT NULL, prompt_for_args bigint NOT NULL,"
    " startup_folder text NOT NULL, meter bigint NOT NULL, load_leveling bigint NOT NULL);"
    "CREATE UNIQUE INDEX items_by_id ON items(id);"
    "CREATE INDEX items_by_app ON items(app_id, pos);"
    "CREATE TABLE links(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, owner_id bigint NOT NULL,"
    " target_id bigint NOT NULL, type bigint NOT NULL);"
    "CREATE INDEX links_by_owner ON links(owner_id, pos);"
    "CREATE INDEX links_by_target ON links(target_id, pos);"
    "CREATE TABLE targets(pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, target_id bigint NOT NULL,"
    " command_line text NOT NULL, hash bigint NOT NULL, ordinal bigint NOT NULL, platform bigint NOT NULL,"
    " machine bigint NOT NULL, version text NOT NULL, byte_count bigint NOT NULL);"
    "CREATE UNIQUE INDEX targets_by_id ON targets(target_id);"
    "CREATE INDEX targets_by_hash ON targets(hash, pos);";

// The key of the advisory lock that writers take.
constexpr std::int64_t kWriteLockKey = 0x7461766f626a;

// Prints the connection's last error message after what failed and aborts; being noreturn, callers
// go on as if every call succeeded.
[[noreturn]] void Fail(PGconn* conn, const std::string& what) {
  std::fprintf(stderr, "config server baseline: %s: %s\n", what.c_str(), PQerrorMessage(conn));
  std::abort();
}

// The result is cleared before the check, so it is never kept; for several commands, as kSchema,
// PQexec reports the last one, and a failing one stops the rest.
void Exec(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(conn, sql);
}

// A statement prepared on the server under the name `name`. The first Step sends the values bound
// (binary) and takes every row of the answer (binary); the next ones move through them.
class PgStatement final : public RawStatement {
 public:
  PgStatement(PGconn* conn, std::string name, std::string sql) : conn_(conn), name_(std::move(name)) {
    std::replace(sql.begin(), sql.end(), '?', '$');  // the server numbers parameters $1, $2, ...
    // No parameter types are given, so the server infers them from the statement; a statement that
    // does not prepare aborts the run.
    PGresult* result = PQprepare(conn, name_.c_str(), sql.c_str(), 0, nullptr);
    const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!prepared) Fail(conn, sql);
  }
  ~PgStatement() override { PQclear(result_); }

  RawStatement& Int(std::int64_t value) override {
    // Binary bigint is 8 bytes in network order: 1 is sent as seven zero bytes followed by 01.
    const std::uint64_t network = htobe64(static_cast<std::uint64_t>(value));
    values_.emplace_back(reinterpret_cast<const char*>(&network), sizeof network);
    return *this;
  }
  RawStatement& Text(const std::string& value) override {
    values_.push_back(value);
    return *this;
  }
  RawStatement& Blob(const void* value, size_t size) override {
    values_.emplace_back(static_cast<const char*>(value), size);
    return *this;
  }
  bool Step() override {
    // row_ starts at -1, so the first Step executes and lands on row 0. With two rows the calls
    // return true, true, then false with a reset; a statement that returns no rows gives false at
    // once.
    if (!result_) Execute();
    if (++row_ < PQntuples(result_)) return true;
    Reset();
    return false;
  }
  // Clears the answer and the values bound, so the statement can be bound and run again; it also
  // ends a walk through the rows early.
  void Reset() override {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    values_.clear();
  }

  std::int64_t Integer(int column) const override {
    // Every integer column is bigint, so each value is 8 big-endian bytes, and memcpy reads them
    // wherever they lie. A null reads as 0.
    if (PQgetisnull(result_, row_, column)) return 0;
    std::uint64_t network;
    std::memcpy(&network, PQgetvalue(result_, row_, column), sizeof network);
    return static_cast<std::int64_t>(be64toh(network));
  }
  std::string String(int column) const override {
    return std::string(PQgetvalue(result_, row_, column), static_cast<size_t>(PQgetlength(result_, row_, column)));
  }
  void Bytes(int column, void* into, size_t size) const override {
    const size_t stored = static_cast<size_t>(PQgetlength(result_, row_, column));
    // into is zeroed first, then at most size bytes are copied: 6 stored bytes into 16 leave the
    // last 10 zero, and 20 stored bytes into 16 keep the first 16.
    std::memset(into, 0, size);
    std::memcpy(into, PQgetvalue(result_, row_, column), std::min(size, stored));
  }

 private:
  void Execute() {
    std::vector<const char*> values;
    // All parameters go in binary (format 1) as pointers into values_, and the final 1 of the call
    // asks for a binary answer, which Integer and Bytes read.
    std::vector<int> lengths, formats(values_.size(), 1);
    for (const std::string& value : values_) {
      values.push_back(value.data());
      lengths.push_back(static_cast<int>(value.size()));
    }
    result_ = PQexecPrepared(conn_, name_.c_str(), static_cast<int>(values_.size()), values.data(), lengths.data(),
                             formats.data(), 1);
    const ExecStatusType status = PQresultStatus(result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(conn_, name_);
  }

  PGconn* conn_;
  std::string name_;
  std::vector<std::string> values_;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

class PgConnection final : public RawConnection {
 public:
  PgConnection(const std::string& uri, const std::string& schema) : schema_(schema) {
    // The string is passed as dbname with expand_dbname set, so a URI or a key=value string is
    // expanded into its parts.
    const char* keywords[] = {"dbname", nullptr};
    const char* values[] = {uri.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) Fail(conn_, "connect");
    // The schema name is the benchmark's own (letters, digits and '_').
    Exec(conn_, "SET client_min_messages = warning; CREATE SCHEMA " + schema_ + "; SET search_path = " + schema_);
    // Runs after the search path is set, so the unqualified tables of kSchema land in this
    // connection's schema.
    Exec(conn_, kSchema);
    begin_read_ = Prepare("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    begin_write_ = Prepare("BEGIN");
    lock_write_ = Prepare("SELECT pg_catalog.pg_advisory_xact_lock(?1)");
    commit_ = Prepare("COMMIT");
  }
  ~PgConnection() override {
    // Dropping the schema with CASCADE removes every table made in it before the connection
    // closes.
    Exec(conn_, "DROP SCHEMA " + schema_ + " CASCADE");
    PQfinish(conn_);
  }

  std::unique_ptr<RawStatement> Prepare(const std::string& sql) override {
    std::string name = "s";
    // The counter makes each prepared name unique on the connection: the fifth Prepare gets s5.
    name += std::to_string(++statements_);
    return std::make_unique<PgStatement>(conn_, name, sql);
  }
  void BeginRead() override { begin_read_->Run(); }
  void BeginWrite() override {
    begin_write_->Run();
    // The transaction-level advisory lock waits until no other transaction holds the key and is
    // released at COMMIT, so writers run one at a time; readers do not take it.
    lock_write_->Int(kWriteLockKey).Run();
  }
  void Commit() override { commit_->Run(); }

 private:
  PGconn* conn_ = nullptr;
  std::string schema_;
  int statements_ = 0;
  std::unique_ptr<RawStatement> begin_read_, begin_write_, lock_write_, commit_;
};

}  // namespace

std::unique_ptr<ConfigRowStore> MakePgConfigRows(const std::string& uri, const std::string& schema) {
  // The connection is handed over to the row store; a schema name already in use makes CREATE
  // SCHEMA fail and aborts the run.
  return MakeStatementConfigRows(std::make_unique<PgConnection>(uri, schema));
}

}  // namespace bench

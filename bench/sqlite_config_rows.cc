/*
 * Adapts SQLite to the RawConnection and RawStatement interfaces so that the shared
 * statement-based row store runs on a plain SQLite file. SqliteConnection opens the file, switches
 * to WAL with synchronous FULL, creates every table and index in one batch and prepares the
 * transaction statements. SqliteStatement wraps one prepared statement, numbers its parameters in
 * the order they are bound and resets itself once its last row has passed. Every SQLite error
 * aborts the process with SQLite's message.
 */
#include "sqlite_config_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "statement_config_rows.h"

namespace bench {

namespace {

// Each table takes its pos from INTEGER PRIMARY KEY AUTOINCREMENT, so a row's position is its
// rowid and a deleted position is not handed out again. No statement says IF NOT EXISTS, so
// running this on a file that already has the tables fails and aborts: the file must be new.
const char kSchema[] =
    "CREATE TABLE desktops(pos INTEGER PRIMARY KEY AUTOINCREMENT, zeloid BLOB NOT NULL, id INTEGER NOT NULL,"
    " name TEXT NOT NULL, is_active INTEGER NOT NULL, roaming INTEGER NOT NULL, local INTEGER NOT NULL,"
    " revision INTEGER NOT NULL, hash INTEGER NOT NULL, revision_date BLOB NOT NULL);"
    "CREATE INDEX desktops_by_guid ON desktops(zeloid);"
    "CREATE UNIQUE INDEX desktops_by_id ON desktops(id);"
    "CREATE UNIQUE INDEX desktops_by_hash ON desktops(hash);"
    "CREATE TABLE policies(pos INTEGER PRIMARY KEY AUTOINCREMENT, config_id INTEGER NOT NULL,"
    " policy_id INTEGER NOT NULL, provider BLOB NOT NULL, ordinal INTEGER NOT NULL, key INTEGER NOT NULL,"
    " sub_key TEXT NOT NULL, value_name TEXT NOT NULL, value_type INTEGER NOT NULL, value BLOB NOT NULL,"
    " state INTEGER NOT NULL);"
    "CREATE INDEX policies_by_config ON policies(config_id);"
    "CREATE UNIQUE INDEX policies_by_id ON policies(policy_id);"
    "CREATE INDEX policies_by_provider ON policies(provider);"
    "CREATE TABLE rights(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, owner_id INTEGER NOT NULL,"
    " ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, address BLOB NOT NULL,"
    " server TEXT NOT NULL, site TEXT NOT NULL, net_type INTEGER NOT NULL, flags INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX rights_by_id ON rights(id);"
    "CREATE INDEX rights_by_owner ON rights(owner_id);"
    "CREATE INDEX rights_by_name ON rights(name);"
    "CREATE TABLE nodes(pos INTEGER PRIMARY KEY AUTOINCREMENT, config_id INTEGER NOT NULL, id INTEGER NOT NULL,"
    " parent_id INTEGER NOT NULL, ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL,"
    " description TEXT NOT NULL, show_mode INTEGER NOT NULL, network_mask INTEGER NOT NULL,"
    " icon_path TEXT NOT NULL, icon_index INTEGER NOT NULL, hot_key INTEGER NOT NULL, help_text TEXT NOT NULL);"
    "CREATE INDEX nodes_by_config ON nodes(config_id);"
    "CREATE UNIQUE INDEX nodes_by_id ON nodes(id);"
    "CREATE INDEX nodes_by_parent ON nodes(parent_id);"
    "CREATE TABLE groups(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, \"left\" INTEGER NOT NULL,"
    " top INTEGER NOT NULL, \"right\" INTEGER NOT NULL, bottom INTEGER NOT NULL, z_order INTEGER NOT NULL,"
    " platform_mask INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX groups_by_id ON groups(id);"
    "CREATE TABLE items(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, app_id INTEGER NOT NULL,"
    " arguments TEXT NOT NULL, prompt_for_args INTEGER NOT NULL, startup_folder TEXT NOT NULL,"
    " meter INTEGER NOT NULL, load_leveling INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX items_by_id ON items(id);"
    "CREATE INDEX items_by_app ON items(app_id);"
    "CREATE TABLE links(pos INTEGER PRIMARY KEY AUTOINCREMENT, owner_id INTEGER NOT NULL,"
    " target_id INTEGER NOT NULL, type INTEGER NOT NULL);"
    "CREATE INDEX links_by_owner ON links(owner_id);"
    "CREATE INDEX links_by_target ON links(target_id);"
    "CREATE TABLE targets(pos INTEGER PRIMARY KEY AUTOINCREMENT, target_id INTEGER NOT NULL,"
    " command_line TEXT NOT NULL, hash INTEGER NOT NULL, ordinal INTEGER NOT NULL, platform INTEGER NOT NULL,"
    " machine INTEGER NOT NULL, version TEXT NOT NULL, byte_count INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX targets_by_id ON targets(target_id);"
    "CREATE INDEX targets_by_hash ON targets(hash);";

// Declared noreturn so callers need no error path after it; `what` names the failing SQL or path.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "config baseline: %s: %s\n", what, sqlite3_errmsg(db));
  std::abort();
}

class SqliteStatement final : public RawStatement {
 public:
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is kept for many runs. A statement that
  // will not prepare aborts with its SQL.
  SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
      Fail(db, sql.c_str());
    }
  }
  ~SqliteStatement() override { sqlite3_finalize(statement_); }

  // bound_ counts up from 1, so parameters are numbered by call order: the first bind fills ?1,
  // the second ?2. Callers must bind in exactly the order of the statement's ?N numbers.
  RawStatement& Int(std::int64_t value) override {
    sqlite3_bind_int64(statement_, ++bound_, value);
    return *this;
  }
  // With SQLITE_STATIC SQLite does not copy the text, so the string must stay alive and unchanged
  // until the statement has been stepped.
  RawStatement& Text(const std::string& value) override {
    sqlite3_bind_text(statement_, ++bound_, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return *this;
  }
  RawStatement& Blob(const void* value, size_t size) override {
    sqlite3_bind_blob(statement_, ++bound_, value, static_cast<int>(size), SQLITE_STATIC);
    return *this;
  }
  // Returns true while rows come. On SQLITE_DONE it resets the statement, so a loop that steps
  // until false leaves it ready for new bindings. A caller that stops after a row must call Reset
  // itself. Any other code aborts.
  bool Step() override {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(db_, sqlite3_sql(statement_));
    Reset();
    return false;
  }
  // sqlite3_reset keeps the old bindings; restarting bound_ at 0 makes the next binds overwrite
  // them from ?1 upward.
  void Reset() override {
    sqlite3_reset(statement_);
    bound_ = 0;
  }

  std::int64_t Integer(int column) const override { return sqlite3_column_int64(statement_, column); }
  // The length comes from sqlite3_column_bytes, not from a terminator.
  std::string String(int column) const override {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement_, column)),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  // Zero-fills the whole destination, then copies at most `size` bytes. A 10-byte value read into
  // a 16-byte field leaves the last 6 bytes zero, and a longer value is cut at 16. An empty value
  // leaves all zeros without the blob pointer being fetched.
  void Bytes(int column, void* into, size_t size) const override {
    const size_t stored = static_cast<size_t>(sqlite3_column_bytes(statement_, column));
    std::memset(into, 0, size);
    if (stored) std::memcpy(into, sqlite3_column_blob(statement_, column), std::min(size, stored));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
};

class SqliteConnection final : public RawConnection {
 public:
  // WAL and synchronous FULL are set before the schema is created. The three transaction
  // statements are prepared once here, so each BeginRead, BeginWrite and Commit runs an existing
  // statement.
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail(db_, path.c_str());
    Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    Exec(kSchema);
    begin_read_ = Prepare("BEGIN");
    // BEGIN IMMEDIATE takes the write lock when the transaction starts. A plain BEGIN locks
    // nothing until the first access.
    begin_write_ = Prepare("BEGIN IMMEDIATE");
    commit_ = Prepare("COMMIT");
  }
  // Statements still open are finalised after this; the connection closes with the last.
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  // The statement borrows db_ and does not own the connection.
  std::unique_ptr<RawStatement> Prepare(const std::string& sql) override {
    return std::make_unique<SqliteStatement>(db_, sql);
  }
  void BeginRead() override { begin_read_->Run(); }
  void BeginWrite() override { begin_write_->Run(); }
  void Commit() override { commit_->Run(); }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, sql);
  }

  sqlite3* db_ = nullptr;
  std::unique_ptr<RawStatement> begin_read_, begin_write_, commit_;
};

}  // namespace

// Ownership of the connection passes to the statement store, which prepares all its statements on
// it.
std::unique_ptr<ConfigRowStore> MakeSqliteConfigRows(const std::string& path) {
  return MakeStatementConfigRows(std::make_unique<SqliteConnection>(path));
}

}  // namespace bench

#include "engine/sqlite/sqlite_backend.h"

#include <string>
#include <vector>

#include "engine/sqlite/sqlite_catalogue.h"
#include "engine/sqlite/sqlite_run.h"
#include "engine/sqlite/store_file.h"
#include "engine/table_view.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/zeldb.h"

namespace engine {

namespace {

const char* const kFixedSql[] = {
    "BEGIN IMMEDIATE",
    "BEGIN",
    "SELECT count(*) FROM zel_tables",
    "COMMIT",
    "ROLLBACK",
    "SAVEPOINT zel_txn",
    "RELEASE zel_txn",
    "ROLLBACK TO zel_txn",
    "SAVEPOINT zel_write",
    "RELEASE zel_write",
    "ROLLBACK TO zel_write",
    "UPDATE zel_tables SET next_id = next_id + 1 WHERE number = ?1 AND next_id BETWEEN 1 AND 4294967294 "
    "RETURNING next_id - 1",
    "UPDATE zel_tables SET next_id = ?2 + 1 WHERE number = ?1 AND next_id <= ?2",
    "SELECT next_id FROM zel_tables WHERE number = ?1",
    "UPDATE zel_tables SET next_id = ?2 WHERE number = ?1",
    "SELECT value FROM zel_store WHERE key = ?1",
    "INSERT INTO zel_store(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
};

// The status of a failed prepare: a statement on a table the file lacks means a damaged store.
WORD PrepareStatus(int rc) { return (rc & 0xFF) == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc); }

// The single integer that `sql` returns. The SQLite result code.
int QueryInteger(sqlite3* db, const char* sql, std::int64_t* value) {
  Statement statement;
  int rc = Prepare(db, sql, &statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  *value = sqlite3_column_int64(statement.get(), 0);
  return SQLITE_OK;
}

// The rows of a PRAGMA or query, each as its columns' text.
bool QueryRows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  Statement statement;
  if (Prepare(db, sql, &statement) != SQLITE_OK) return false;
  rows->clear();
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
      const unsigned char* text = sqlite3_column_text(statement.get(), column);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows->push_back(std::move(row));
  }
  return rc == SQLITE_DONE;
}

}  // namespace

SqliteBackend::~SqliteBackend() { Close(); }

WORD SqliteBackend::Open(DWORD flags) {
  read_only_ = (flags & kZdbOpenReadOnly) != 0;
  exclusive_ = (flags & kZdbOpenExclusive) != 0;
  const StoreFile file = ProbeStoreFile(host_path_);
  switch (file) {
    case StoreFile::kForeign:
      return kZdbNotAStore;
    case StoreFile::kUnreadable:
      return kZdbCannotOpen;
    case StoreFile::kMissing:
      if (read_only_) return kZdbCannotOpen;
      break;
    case StoreFile::kEmpty:
      if (read_only_) return kZdbNotAStore;  // not a store yet, and a reader cannot make it one
      break;
    case StoreFile::kStore:
      break;
  }
  // On a read-only medium nothing can be writing the store: a reader opens it as immutable, since
  // SQLite could not make the files beside it that a shared open needs. Only a log of changes not
  // yet in the store file needs the shared open, which reads it when it can.
  const bool read_only_medium = IsOnReadOnlyMedium(host_path_);
  if (read_only_medium && !read_only_) return kZdbReadOnlyMedium;
  const bool immutable = read_only_medium && !HasPendingLog(host_path_);
  if (read_only_ && !read_only_medium && ReaderLacksSharedFiles(host_path_)) return kZdbNeedsSharedFiles;
  int open_flags = (read_only_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                   SQLITE_OPEN_EXRESCODE;
  if (file == StoreFile::kMissing) open_flags |= SQLITE_OPEN_CREATE;
  if (immutable) open_flags |= SQLITE_OPEN_URI;
  const std::string name = immutable ? ImmutableUri(host_path_) : host_path_;
  if (sqlite3_open_v2(name.c_str(), &db_, open_flags, nullptr) != SQLITE_OK) {
    Close();
    return kZdbCannotOpen;
  }
  sqlite3_busy_timeout(db_, static_cast<int>(kZdbDefaultLockTimeoutMs));
  // A writer keeps the write-ahead log and its shared index beside the store when it closes, so
  // that a reader who may read the store but not write its folder (a store an administrator
  // publishes) finds them there: SQLite lets such a reader use existing, readable ones, and still
  // sees a consistent snapshot while a writer works, but cannot make them itself. The log is cut
  // to nothing once it is all in the store, so that a log with content still means changes that
  // only the log holds.
  if (!read_only_) {
    int persist = 1;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    Exec(db_, "PRAGMA journal_size_limit = 0");
  }
  if (exclusive_) Exec(db_, "PRAGMA locking_mode = EXCLUSIVE");
  WORD status = kZdbOk;
  if (file == StoreFile::kMissing || file == StoreFile::kEmpty) status = InitialiseNewStore();
  if (status != kZdbOk) Close();
  return status;
}

void SqliteBackend::Recognised() {
  // WAL lets readers keep their snapshot while a writer works. A store whose mode cannot be
  // switched now (another handle is reading it) keeps its rollback journal, which is as safe.
  if (!read_only_) Exec(db_, "PRAGMA journal_mode = WAL");
  Exec(db_, "PRAGMA synchronous = FULL");
}

WORD SqliteBackend::InitialiseNewStore() {
  WORD status = RunFixed(kBeginWrite);
  if (status != kZdbOk) return status;
  std::int64_t application_id = 0, objects = 0;
  int rc = QueryInteger(db_, "PRAGMA application_id", &application_id);
  if (rc == SQLITE_OK) rc = QueryInteger(db_, "SELECT count(*) FROM sqlite_schema", &objects);
  if (rc != SQLITE_OK) {
    status = (rc & 0xFF) == SQLITE_NOTADB ? kZdbNotAStore : StatusFromSqlite(rc);
  } else if (application_id == kStoreApplicationId) {
    status = kZdbOk;  // another handle made it a store first
  } else if (application_id != 0 || objects != 0) {
    status = kZdbNotAStore;  // someone else's database appeared at the path meanwhile
  } else {
    rc = CreateCatalogue(db_);
    status = rc == SQLITE_OK ? kZdbOk : StatusFromSqlite(rc);
  }
  if (status == kZdbOk) status = RunFixed(kCommit);
  if (InTransaction()) RunFixed(kRollback);
  return status;
}

void SqliteBackend::Close() {
  if (!db_) return;
  statements_.clear();
  for (auto& statement : fixed_) statement = Statement();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void SqliteBackend::SetLockTimeout(DWORD milliseconds) {
  if (db_) sqlite3_busy_timeout(db_, milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(milliseconds));
}

sqlite3_stmt* SqliteBackend::FixedStatement(Fixed which, WORD* status) {
  Statement& slot = fixed_[which];
  if (!slot.get()) {
    int rc = Prepare(db_, kFixedSql[which], &slot);
    if (rc != SQLITE_OK) {
      *status = PrepareStatus(rc);
      return nullptr;
    }
  }
  return slot.get();
}

sqlite3_stmt* SqliteBackend::CursorStatement(const TableDef& table, DWORD index, CursorQuery query, WORD* status) {
  Statement& slot = statements_[table.number].cursor[index][static_cast<size_t>(query)];
  if (!slot.get()) {
    int key_field = index == 0 ? -1 : table.KeyFieldOf(index);
    std::string sql = CursorQuerySql(table, key_field, query);
    if (sql.empty()) {
      *status = kZdbBadArgument;
      return nullptr;
    }
    int rc = Prepare(db_, sql, &slot);
    if (rc != SQLITE_OK) {
      *status = PrepareStatus(rc);
      return nullptr;
    }
  }
  return slot.get();
}

sqlite3_stmt* SqliteBackend::TableStatement(const TableDef& table, TableQuery query, WORD* status) {
  Statement& slot = statements_[table.number].table[static_cast<size_t>(query)];
  if (!slot.get()) {
    int rc = Prepare(db_, TableQuerySql(table, query), &slot);
    if (rc != SQLITE_OK) {
      *status = PrepareStatus(rc);
      return nullptr;
    }
  }
  return slot.get();
}

WORD SqliteBackend::RunFixed(Fixed which) {
  WORD status = kZdbOk;
  sqlite3_stmt* statement = FixedStatement(which, &status);
  if (!statement) return status;
  StatementReset reset(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  return StatusFromSqlite(rc);
}

WORD SqliteBackend::Begin(TransactionKind kind) {
  if (kind == TransactionKind::kWrite) return RunFixed(kBeginWrite);
  WORD status = RunFixed(kBeginRead);
  if (status == kZdbOk) {
    // A deferred transaction takes its snapshot at its first read.
    status = RunFixed(kReadTouch);
    if (status != kZdbOk) RunFixed(kRollback);
  }
  return status;
}

WORD SqliteBackend::Commit() {
  WORD status = RunFixed(kCommit);
  if (status == kZdbOk) return kZdbOk;
  if (InTransaction()) RunFixed(kRollback);
  return kZdbCommitFailed;
}

WORD SqliteBackend::Rollback() { return InTransaction() ? RunFixed(kRollback) : kZdbOk; }

WORD SqliteBackend::Step(Savepoint savepoint, SavepointStep step) {
  static const Fixed kSteps[2][3] = {{kSavepoint, kRelease, kRollbackTo},
                                     {kWriteSavepoint, kWriteRelease, kWriteRollbackTo}};
  return RunFixed(kSteps[savepoint == Savepoint::kCaller ? 0 : 1][static_cast<int>(step)]);
}

WORD SqliteBackend::ReadCatalogue(CatalogueRows* rows) {
  std::int64_t application_id = 0;
  int rc = QueryInteger(db_, "PRAGMA application_id", &application_id);
  if (rc != SQLITE_OK) return StatusFromSqlite(rc);
  if (application_id != kStoreApplicationId) return kZdbNotAStore;
  return ReadSqliteCatalogue(db_, rows);
}

WORD SqliteBackend::WriteTable(const ParsedTableEntry& entry) { return WriteTableEntry(db_, entry); }

WORD SqliteBackend::CheckStorage() {
  std::vector<std::vector<std::string>> rows;
  if (!QueryRows(db_, "PRAGMA quick_check", &rows)) return kZdbDamaged;
  return rows.size() == 1 && !rows[0].empty() && rows[0][0] == "ok" ? kZdbOk : kZdbDamaged;
}

bool SqliteBackend::TableMatches(const TableDef& table, const std::map<DWORD, IndexDef>& indexes) {
  const std::string name = SqlTableName(table.number);
  std::vector<std::vector<std::string>> rows;
  // table_info rows: cid, name, type, notnull, dflt_value, pk
  if (!QueryRows(db_, "PRAGMA table_info(" + name + ")", &rows) || rows.size() != table.fields.size() + 1) return false;
  if (rows[0][1] != "pos" || rows[0][5] != "1") return false;
  for (DWORD field = 0; field < table.fields.size(); ++field) {
    const auto& row = rows[field + 1];
    if (row[1] != SqlColumnName(field) || row[2] != SqlColumnType(table.fields[field].type)) return false;
  }
  for (DWORD field : table.key_fields) {
    const IndexDef& index = indexes.at(table.fields[field].index);
    const std::string index_name = SqlIndexName(index.number);
    // index_list rows: seq, name, unique, origin, partial
    if (!QueryRows(db_, "PRAGMA index_list(" + name + ")", &rows)) return false;
    bool found = false;
    for (const auto& row : rows) {
      if (row[1] == index_name) found = row[2] == (index.key_class == kZdbKeyUnique ? "1" : "0");
    }
    if (!found) return false;
    // index_info rows: seqno, cid, name
    if (!QueryRows(db_, "PRAGMA index_info(" + index_name + ")", &rows) || rows.size() != 1 ||
        rows[0][2] != SqlColumnName(field)) {
      return false;
    }
  }
  return true;
}

std::unique_ptr<RowRun> SqliteBackend::NewRun() { return std::make_unique<SqliteRun>(this); }

template <typename Work>
WORD SqliteBackend::InsideSavepoint(Work write) {
  WORD status = RunFixed(kWriteSavepoint);
  if (status != kZdbOk) return status;
  status = write();
  if (status != kZdbOk && InTransaction()) RunFixed(kWriteRollbackTo);
  if (InTransaction()) {
    WORD released = RunFixed(kWriteRelease);
    if (status == kZdbOk) status = released;
  }
  return status;
}

void SqliteBackend::BindFields(sqlite3_stmt* statement, const TableView& view) const {
  for (DWORD field = 0; field < view.table().fields.size(); ++field) BindValue(statement, field + 1, view.FieldValue(field));
}

WORD SqliteBackend::NoteIdWritten(const TableView& view) {
  const TableDef& table = view.table();
  if (table.id_field < 0) return kZdbOk;
  const DWORD id = view.IntegerInBuffer(static_cast<DWORD>(table.id_field));
  if (id == 0 || id >= kZdbNoUniqueId) return kZdbOk;
  WORD status = kZdbOk;
  sqlite3_stmt* move = FixedStatement(kMoveIdPast, &status);
  if (!move) return status;
  StatementReset reset(move);
  sqlite3_bind_int64(move, 1, table.number);
  sqlite3_bind_int64(move, 2, id);
  return StatusFromSqlite(sqlite3_step(move));
}

WORD SqliteBackend::Insert(const TableView& view, std::int64_t* position) {
  WORD status = kZdbOk;
  sqlite3_stmt* insert = TableStatement(view.table(), TableQuery::kInsert, &status);
  if (!insert) return status;
  auto write = [&]() -> WORD {
    StatementReset reset(insert);
    BindFields(insert, view);
    int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    *position = sqlite3_last_insert_rowid(db_);
    return NoteIdWritten(view);
  };
  return view.table().id_field >= 0 ? InsideSavepoint(write) : write();
}

WORD SqliteBackend::Update(const TableView& view, std::int64_t position, bool keys_unchanged) {
  WORD status = kZdbOk;
  // Setting a key column rewrites its index entry even to the same value; a table whose fields
  // are all keys has no statement without them.
  const bool non_keys_only = keys_unchanged && view.table().key_fields.size() < view.table().fields.size();
  sqlite3_stmt* update =
      TableStatement(view.table(), non_keys_only ? TableQuery::kUpdateNonKeys : TableQuery::kUpdate, &status);
  if (!update) return status;
  // A record that keeps its identifier needs no move of the counter (the identifier was noted when
  // it was written), and so no savepoint around the one statement: most rewrites are such.
  const bool note_id = view.table().id_field >= 0 && !view.KeepsId();
  auto write = [&]() -> WORD {
    StatementReset reset(update);
    BindFields(update, view);
    sqlite3_bind_int64(update, static_cast<int>(view.table().fields.size()) + 1, position);
    int rc = sqlite3_step(update);
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    if (sqlite3_changes(db_) == 0) return kZdbRecordDeleted;
    return note_id ? NoteIdWritten(view) : kZdbOk;
  };
  return note_id ? InsideSavepoint(write) : write();
}

WORD SqliteBackend::Delete(const TableDef& table, std::int64_t position) {
  WORD status = kZdbOk;
  sqlite3_stmt* remove = TableStatement(table, TableQuery::kDelete, &status);
  if (!remove) return status;
  StatementReset reset(remove);
  sqlite3_bind_int64(remove, 1, position);
  int rc = sqlite3_step(remove);
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  return sqlite3_changes(db_) == 0 ? kZdbRecordDeleted : kZdbOk;
}

WORD SqliteBackend::Count(const TableDef& table, std::int64_t* count) {
  WORD status = kZdbOk;
  sqlite3_stmt* statement = TableStatement(table, TableQuery::kCount, &status);
  if (!statement) return status;
  StatementReset reset(statement);
  int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  *count = sqlite3_column_int64(statement, 0);
  return kZdbOk;
}

WORD SqliteBackend::TakeId(const TableDef& table, DWORD* id) {
  WORD status = kZdbOk;
  sqlite3_stmt* take = FixedStatement(kTakeId, &status);
  if (!take) return status;
  StatementReset reset(take);
  sqlite3_bind_int64(take, 1, table.number);
  int rc = sqlite3_step(take);
  if (rc == SQLITE_DONE) return kZdbEndOfTable;  // the counter has run out
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  *id = static_cast<DWORD>(sqlite3_column_int64(take, 0));
  return kZdbOk;
}

WORD SqliteBackend::LowestFreeId(const TableDef& table, DWORD* id) {
  if (table.id_field < 0) {
    *id = 1;  // no identifier field to collide with
    return kZdbOk;
  }
  const std::string name = SqlTableName(table.number);
  const std::string key = SqlColumnName(static_cast<DWORD>(table.id_field));
  const std::string sql = "SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM " + name + " WHERE " + key +
                          " = 1) UNION ALL SELECT * FROM (SELECT a." + key + " + 1 FROM " + name + " AS a WHERE a." +
                          key + " >= 1 AND a." + key + " < 4294967294 AND NOT EXISTS (SELECT 1 FROM " + name +
                          " AS b WHERE b." + key + " = a." + key + " + 1) ORDER BY a." + key + " LIMIT 1) LIMIT 1";
  std::int64_t found = 0;
  int rc = QueryInteger(db_, sql.c_str(), &found);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbIoError : StatusFromSqlite(rc);
  *id = static_cast<DWORD>(found);
  return kZdbOk;
}

WORD SqliteBackend::ReadIdCounter(const TableDef& table, std::int64_t* next) {
  WORD status = kZdbOk;
  sqlite3_stmt* read = FixedStatement(kReadCounter, &status);
  if (!read) return status;
  StatementReset reset(read);
  sqlite3_bind_int64(read, 1, table.number);
  int rc = sqlite3_step(read);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? kZdbDamaged : StatusFromSqlite(rc);
  *next = sqlite3_column_int64(read, 0);
  return kZdbOk;
}

WORD SqliteBackend::SetIdCounter(const TableDef& table, std::int64_t next) {
  WORD status = kZdbOk;
  sqlite3_stmt* set = FixedStatement(kSetCounter, &status);
  if (!set) return status;
  StatementReset reset(set);
  sqlite3_bind_int64(set, 1, table.number);
  sqlite3_bind_int64(set, 2, next);
  return StatusFromSqlite(sqlite3_step(set));
}

WORD SqliteBackend::ReadSetting(const char* key, std::int64_t* value) {
  WORD status = kZdbOk;
  sqlite3_stmt* read = FixedStatement(kReadSetting, &status);
  if (!read) return status;
  StatementReset reset(read);
  sqlite3_bind_text(read, 1, key, -1, SQLITE_STATIC);
  int rc = sqlite3_step(read);
  if (rc == SQLITE_DONE) return kZdbKeyNotFound;
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  if (sqlite3_column_type(read, 0) != SQLITE_INTEGER) return kZdbDamaged;
  *value = sqlite3_column_int64(read, 0);
  return kZdbOk;
}

WORD SqliteBackend::WriteSetting(const char* key, std::int64_t value) {
  WORD status = kZdbOk;
  sqlite3_stmt* write = FixedStatement(kWriteSetting, &status);
  if (!write) return status;
  StatementReset reset(write);
  sqlite3_bind_text(write, 1, key, -1, SQLITE_STATIC);
  sqlite3_bind_int64(write, 2, value);
  return StatusFromSqlite(sqlite3_step(write));
}

}  // namespace engine

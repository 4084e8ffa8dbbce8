#include "engine/store.h"

#include "engine/store_file.h"
#include "engine/table_entry.h"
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

}  // namespace

Store::~Store() { Close(); }

WORD Store::Open(const std::string& host_path, DWORD flags) {
  read_only_ = (flags & kZdbOpenReadOnly) != 0;
  exclusive_ = (flags & kZdbOpenExclusive) != 0;
  write_failed_ = false;
  const StoreFile file = ProbeStoreFile(host_path);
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
  const bool read_only_medium = IsOnReadOnlyMedium(host_path);
  if (read_only_medium && !read_only_) return kZdbReadOnlyMedium;
  const bool immutable = read_only_medium && !HasPendingLog(host_path);
  int open_flags = (read_only_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX |
                   SQLITE_OPEN_EXRESCODE;
  if (file == StoreFile::kMissing) open_flags |= SQLITE_OPEN_CREATE;
  if (immutable) open_flags |= SQLITE_OPEN_URI;
  const std::string name = immutable ? ImmutableUri(host_path) : host_path;
  if (sqlite3_open_v2(name.c_str(), &db_, open_flags, nullptr) != SQLITE_OK) {
    Close();
    return kZdbCannotOpen;
  }
  sqlite3_busy_timeout(db_, static_cast<int>(kZdbDefaultLockTimeoutMs));
  if (exclusive_) Exec(db_, "PRAGMA locking_mode = EXCLUSIVE");

  WORD status = kZdbOk;
  if (file == StoreFile::kMissing || file == StoreFile::kEmpty) status = InitialiseNewStore();
  if (status == kZdbOk) status = LoadCatalogue();
  if (status == kZdbOk) {
    // WAL lets readers keep their snapshot while a writer works. A store whose mode cannot be
    // switched now (another handle is reading it) keeps its rollback journal, which is as safe.
    if (!read_only_) Exec(db_, "PRAGMA journal_mode = WAL");
    Exec(db_, "PRAGMA synchronous = FULL");
  }
  if (status != kZdbOk) {
    Close();
    return status;
  }
  return catalogue_.tables().empty() ? kZdbNoTables : kZdbOk;
}

WORD Store::InitialiseNewStore() {
  WORD status = Step(kBeginWrite);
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
  if (status == kZdbOk) status = Step(kCommit);
  if (!sqlite3_get_autocommit(db_)) Step(kRollback);
  return status;
}

WORD Store::LoadCatalogue() {
  const bool own = !InTransaction();
  if (own) {
    // An exclusive handle takes the store for itself here; SQLite then keeps the lock.
    WORD status = Step(exclusive_ ? kBeginWrite : kBeginRead);
    if (status != kZdbOk) return status;
  }
  std::int64_t application_id = 0;
  int rc = QueryInteger(db_, "PRAGMA application_id", &application_id);
  WORD status = rc != SQLITE_OK ? StatusFromSqlite(rc)
                : application_id != kStoreApplicationId ? kZdbNotAStore
                                                         : catalogue_.Load(db_);
  if (own) {
    if (status == kZdbOk) status = Step(kCommit);
    if (!sqlite3_get_autocommit(db_)) Step(kRollback);
  }
  return status;
}

WORD Store::Close() {
  if (!db_) return kZdbOk;
  ResetStreams();
  // The work of locks still held is committed; a write lock whose transaction is gone lost it.
  WORD status = kind_ == Kind::kWrite && (write_failed_ || sqlite3_get_autocommit(db_)) ? kZdbCommitFailed : kZdbOk;
  if (status == kZdbOk) {
    while (transactions_ > 0) {
      Step(kRollbackTo);
      Step(kRelease);
      --transactions_;
    }
    if (!sqlite3_get_autocommit(db_)) {
      const bool writing = kind_ == Kind::kWrite;
      if (Commit() != kZdbOk && writing) status = kZdbCommitFailed;
    }
  }
  transactions_ = write_locks_ = read_locks_ = 0;
  write_failed_ = false;
  kind_ = Kind::kNone;
  ++serial_;
  statements_.clear();
  for (auto& statement : fixed_) statement = Statement();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  return status;
}

const TableDef* Store::FindTable(const char* name_or_number) {
  if (!name_or_number) return nullptr;
  const TableDef* table = catalogue_.FindTable(name_or_number);
  if (table || !db_) return table;
  if (LoadCatalogue() != kZdbOk) return nullptr;
  return catalogue_.FindTable(name_or_number);
}

WORD Store::AddTable(const tagSCHMTBLENTRY& entry) {
  if (!db_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  WORD status = LoadCatalogue();  // another handle may have added tables since
  if (status != kZdbOk) return status;
  ParsedTableEntry parsed;
  status = ParseTableEntry(&entry, catalogue_, &parsed);
  if (status != kZdbOk) return status;
  status = NoteWriteResult(Atomically([&] { return WriteTableEntry(db_, parsed); }));
  if (status != kZdbOk) return status;
  return LoadCatalogue();
}

sqlite3_stmt* Store::CursorStatement(const TableDef& table, DWORD index, CursorQuery query, WORD* status) {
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

sqlite3_stmt* Store::TableStatement(const TableDef& table, TableQuery query, WORD* status) {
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

sqlite3_stmt* Store::FixedStatement(Fixed which, WORD* status) {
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

WORD Store::Step(Fixed which) {
  WORD status = kZdbOk;
  sqlite3_stmt* statement = FixedStatement(which, &status);
  if (!statement) return status;
  StatementReset reset(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  return StatusFromSqlite(rc);
}

WORD Store::Commit() {
  WORD status = Step(kCommit);
  if (status == kZdbOk) return kZdbOk;
  if (!sqlite3_get_autocommit(db_)) Step(kRollback);
  return kZdbCommitFailed;
}

WORD Store::NoteWriteResult(WORD status) {
  if (kind_ != Kind::kWrite || write_failed_) return status;  // outside a lock each write stands alone
  const bool storage_failure = status == kZdbDiskFull || status == kZdbIoError || status == kZdbReadOnly ||
                               status == kZdbDamaged || status == kZdbCannotOpen;
  // SQLite may also have rolled the transaction back on its own after an error.
  if (!storage_failure && !sqlite3_get_autocommit(db_)) return status;
  ResetStreams();
  if (!sqlite3_get_autocommit(db_)) Step(kRollback);
  write_failed_ = true;
  ++serial_;
  return status;
}

void Store::SetLockTimeout(DWORD milliseconds) {
  if (db_) sqlite3_busy_timeout(db_, milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(milliseconds));
}

WORD Store::BeginIfIdle(Kind kind) {
  if (kind_ != Kind::kNone) return kZdbOk;
  WORD status = Step(kind == Kind::kWrite ? kBeginWrite : kBeginRead);
  if (status == kZdbOk && kind == Kind::kRead) {
    // A deferred transaction takes its snapshot at its first read.
    status = Step(kReadTouch);
    if (status != kZdbOk) Step(kRollback);
  }
  if (status == kZdbOk) {
    kind_ = kind;
    ++serial_;
  }
  return status;
}

void Store::ResetStreams() {
  for (sqlite3_stmt* statement : streams_) sqlite3_reset(statement);
  streams_.clear();
}

WORD Store::EndIfIdle() {
  if (write_locks_ > 0 || read_locks_ > 0 || transactions_ > 0) return kZdbOk;
  ResetStreams();
  const bool writing = kind_ == Kind::kWrite;
  kind_ = Kind::kNone;
  write_failed_ = false;
  ++serial_;
  // After a storage failure the transaction was rolled back, by NoteWriteResult or by SQLite.
  if (sqlite3_get_autocommit(db_)) return writing ? kZdbCommitFailed : kZdbIoError;
  WORD status = Commit();
  return writing || status == kZdbOk ? status : kZdbIoError;
}

WORD Store::LockWrite() {
  if (!db_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  WORD status = BeginIfIdle(Kind::kWrite);
  if (status == kZdbOk) ++write_locks_;
  return status;
}

WORD Store::UnlockWrite() {
  if (!db_) return kZdbInvalidHandle;
  if (write_locks_ == 0) return kZdbNotLocked;
  --write_locks_;
  return EndIfIdle();
}

WORD Store::LockRead() {
  if (!db_) return kZdbInvalidHandle;
  WORD status = BeginIfIdle(Kind::kRead);
  if (status == kZdbOk) ++read_locks_;
  return status;
}

WORD Store::UnlockRead() {
  if (!db_) return kZdbInvalidHandle;
  if (read_locks_ == 0) return kZdbNotLocked;
  --read_locks_;
  return EndIfIdle();
}

WORD Store::BeginTransaction() {
  if (!db_) return kZdbInvalidHandle;
  if (read_only_) return kZdbReadOnly;
  if (kind_ == Kind::kRead) return kZdbLockConflict;
  if (write_failed_) return kZdbCommitFailed;
  WORD status = BeginIfIdle(Kind::kWrite);
  if (status != kZdbOk) return status;
  status = Step(kSavepoint);
  if (status != kZdbOk) {
    EndIfIdle();
    return status;
  }
  ++transactions_;
  ++serial_;
  return kZdbOk;
}

WORD Store::EndTransaction(bool commit) {
  if (!db_) return kZdbInvalidHandle;
  if (transactions_ == 0) return kZdbNoTransaction;
  WORD status = kZdbOk;
  ResetStreams();
  if (write_failed_) {
    status = kZdbCommitFailed;  // the savepoint went with the transaction
  } else {
    if (!commit) status = Step(kRollbackTo);
    WORD released = Step(kRelease);
    if (status == kZdbOk) status = released;
  }
  --transactions_;
  ++serial_;
  WORD ended = EndIfIdle();
  return status != kZdbOk ? status : ended;
}

std::uint64_t Store::ChangeStamp() const {
  if (kind_ == Kind::kNone) return 0;
  return (serial_ << 32) + (static_cast<std::uint64_t>(sqlite3_total_changes64(db_)) & 0xFFFFFFFFu);
}

DWORD Store::TakeUniqueId(const TableDef& table) {
  if (!db_ || read_only_ || kind_ == Kind::kRead || write_failed_) return kZdbNoUniqueId;
  WORD status = kZdbOk;
  sqlite3_stmt* take = FixedStatement(kTakeId, &status);
  if (!take) return kZdbNoUniqueId;
  {
    StatementReset reset(take);
    sqlite3_bind_int64(take, 1, table.number);
    int rc = sqlite3_step(take);
    if (rc == SQLITE_ROW) {
      ++serial_;
      return static_cast<DWORD>(sqlite3_column_int64(take, 0));
    }
    if (rc != SQLITE_DONE) {
      NoteWriteResult(StatusFromSqlite(rc));
      return kZdbNoUniqueId;
    }
  }
  // The counter has run out (a caller wrote an identifier near the top): take the lowest free one.
  DWORD id = kZdbNoUniqueId;
  status = Atomically([&]() -> WORD {
    id = FindFreeId(table);
    if (id == kZdbNoUniqueId) return kZdbIoError;
    Statement restart;
    int rc = Prepare(db_, "UPDATE zel_tables SET next_id = ?2 + 1 WHERE number = ?1", &restart);
    if (rc != SQLITE_OK) return PrepareStatus(rc);
    sqlite3_bind_int64(restart.get(), 1, table.number);
    sqlite3_bind_int64(restart.get(), 2, id);
    return StatusFromSqlite(sqlite3_step(restart.get()));
  });
  status = NoteWriteResult(status);
  return status == kZdbOk ? id : kZdbNoUniqueId;
}

DWORD Store::FindFreeId(const TableDef& table) {
  if (table.id_field < 0) return 1;  // no identifier field to collide with
  const std::string name = SqlTableName(table.number);
  const std::string key = SqlColumnName(static_cast<DWORD>(table.id_field));
  const std::string sql = "SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM " + name + " WHERE " + key +
                          " = 1) UNION ALL SELECT * FROM (SELECT a." + key + " + 1 FROM " + name + " AS a WHERE a." +
                          key + " >= 1 AND a." + key + " < 4294967294 AND NOT EXISTS (SELECT 1 FROM " + name +
                          " AS b WHERE b." + key + " = a." + key + " + 1) ORDER BY a." + key + " LIMIT 1) LIMIT 1";
  std::int64_t id = 0;
  if (QueryInteger(db_, sql.c_str(), &id) != SQLITE_OK) return kZdbNoUniqueId;
  return static_cast<DWORD>(id);
}

WORD Store::NoteIdWritten(const TableDef& table, DWORD id) {
  if (id == 0 || id >= kZdbNoUniqueId) return kZdbOk;
  WORD status = kZdbOk;
  sqlite3_stmt* move = FixedStatement(kMoveIdPast, &status);
  if (!move) return status;
  StatementReset reset(move);
  sqlite3_bind_int64(move, 1, table.number);
  sqlite3_bind_int64(move, 2, id);
  return StatusFromSqlite(sqlite3_step(move));
}

}  // namespace engine

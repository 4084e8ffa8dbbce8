/*
 * PostgresBackend keeps a store in one schema of a server. Open sets up the session, takes a
 * shared or exclusive session advisory lock, probes the schema and creates the catalogue if the
 * schema holds none. Every write transaction also takes a transaction-scoped advisory lock.
 * Catalogue and row work runs as prepared statements cached in prepared_ under StatementKey, while
 * one-off SQL goes through RunOnce. Identifiers are taken in blocks (id_blocks_), and identifiers
 * written by callers raise floors (id_floors_). Both are settled against the server's counter
 * before a commit, before a savepoint and before the counter is read or set, and are dropped on
 * rollback and on Close.
 */
#include "engine/postgres/pg_backend.h"

#include <algorithm>
#include <cstring>

#include "engine/catalogue.h"
#include "engine/postgres/pg_run.h"
#include "engine/table_entry.h"
#include "engine/table_view.h"
#include "tavobj/engine/status.h"
#include "tavobj/engine/zeldb.h"

namespace engine {
namespace postgres {

namespace {

// Marks a schema as a store of this engine (the same mark as a store file's application id).
constexpr std::int64_t kFormatMark = kStoreApplicationId;

// An advisory lock key for `what` of the store in `schema`: a 64-bit FNV-1a hash. Two stores whose
// keys collide only wait for each other now and then.
std::int64_t LockKey(const char* what, const std::string& schema) {
  // These are the 64-bit FNV-1a offset basis and prime. The hashed text is "tavobj write <schema>"
  // or "tavobj open <schema>", so the two locks of one store get different keys.
  std::uint64_t hash = 14695981039346656037ull;
  const std::string text = std::string("tavobj ") + what + " " + schema;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return static_cast<std::int64_t>(hash);
}

const char* SavepointSql(Savepoint savepoint, SavepointStep step) {
  static const char* const kSql[2][3] = {
      {"SAVEPOINT zel_txn", "RELEASE SAVEPOINT zel_txn", "ROLLBACK TO SAVEPOINT zel_txn"},
      {"SAVEPOINT zel_write", "RELEASE SAVEPOINT zel_write", "ROLLBACK TO SAVEPOINT zel_write"},
  };
  // The step indexes the columns in the order set, release, roll back to, so SavepointStep's
  // values 0 to 2 must keep that order.
  return kSql[savepoint == Savepoint::kCaller ? 0 : 1][static_cast<int>(step)];
}

// The cells of a binary result whose columns are int8 (integers) and bytea or text (names).
void ReadCells(const Result& result, std::vector<std::vector<StoredValue>>* rows) {
  const int columns = PQnfields(result.get());
  for (int row = 0; row < result.rows(); ++row) {
    std::vector<StoredValue> cells(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
      // A NULL cell stays a default-constructed StoredValue, so every row keeps one cell per
      // column.
      if (result.IsNull(row, column)) continue;
      if (PQftype(result.get(), column) == kInt8Oid) {
        cells[column].kind = ValueKind::kInteger;
        cells[column].integer = result.Integer(row, column);
      } else {
        size_t size = 0;
        const char* bytes = result.Bytes(row, column, &size);
        cells[column].kind = ValueKind::kText;
        cells[column].bytes.assign(bytes, size);
      }
    }
    rows->push_back(std::move(cells));
  }
}

std::string Text(const Result& result, int row, int column) {
  size_t size = 0;
  const char* bytes = result.Bytes(row, column, &size);
  // A NULL cell reads as an empty string.
  return std::string(bytes ? bytes : "", size);
}

}  // namespace

std::uint64_t StatementKey(StatementKind kind, DWORD table, DWORD index, int query) {
  // The kind goes in bits 56 to 63, the low byte of `query` in bits 48 to 55, the low 16 bits of
  // the table in bits 32 to 47, and the index in bits 0 to 31. Example: kind 3, table 5, index 2
  // and query 0 give 0x0300000500000002.
  return (static_cast<std::uint64_t>(kind) << 56) | (static_cast<std::uint64_t>(query & 0xFF) << 48) |
         (static_cast<std::uint64_t>(table & 0xFFFF) << 32) | index;
}

PostgresBackend::PostgresBackend(ServerAddress address)
    : address_(std::move(address)),
      lock_timeout_(kZdbDefaultLockTimeoutMs),
      write_lock_key_(LockKey("write", address_.schema)),
      open_lock_key_(LockKey("open", address_.schema)) {}

PostgresBackend::~PostgresBackend() { Close(); }

WORD PostgresBackend::Open(DWORD flags) {
  read_only_ = (flags & kZdbOpenReadOnly) != 0;
  exclusive_ = (flags & kZdbOpenExclusive) != 0;
  WORD status = connection_.Open(address_.conninfo);
  if (status == kZdbOk) status = SetUpSession();
  // Comes after SetUpSession, so waiting for the open lock is already bounded by the lock_timeout
  // applied there.
  if (status == kZdbOk) status = TakeOpenLock();
  SchemaState state = SchemaState::kForeign;
  if (status == kZdbOk) status = ProbeSchema(&state);
  if (status == kZdbOk) {
    switch (state) {
      case SchemaState::kStore:
        break;
      case SchemaState::kForeign:
        status = kZdbNotAStore;
        break;
      case SchemaState::kMissing:
        // Only a writer may create the schema; a reader gets kZdbCannotOpen.
        status = read_only_ ? kZdbCannotOpen : CreateStore();
        break;
      case SchemaState::kEmpty:
        // Not a store yet, and a reader cannot make it one.
        status = read_only_ ? kZdbNotAStore : CreateStore();
        break;
    }
  }
  // Any failure closes the connection, and with it the open lock that may have been taken.
  if (status != kZdbOk) Close();
  return status;
}

void PostgresBackend::Close() {
  // Prepared statements and identifier caches belong to the session, so they are dropped along
  // with it.
  connection_.Close();  // the server ends the session's transaction and its locks
  prepared_.clear();
  id_blocks_.clear();
  id_floors_.clear();
}

WORD PostgresBackend::SetUpSession() {
  parameters_.Clear();
  parameters_.AddText("");
  Result result;
  // Every name in the SQL text is qualified: nothing is looked up in schemas a user may create.
  WORD status = RunOnce("SELECT pg_catalog.set_config('search_path', $1, false)", parameters_, &result);
  if (status == kZdbOk) status = ApplyLockTimeout();
  if (status == kZdbOk && read_only_) {
    status = connection_.Exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
  }
  if (status == kZdbOk && !read_only_) {
    // A server that takes no writes (a standby, a database set read-only) is a read-only medium.
    status = connection_.Exec(
        "SELECT pg_catalog.pg_is_in_recovery() OR pg_catalog.current_setting('transaction_read_only') = 'on'",
        &result);
    // The check reads the text answer and needs exactly one row saying "f"; any other answer
    // counts as read-only.
    if (status == kZdbOk && (result.rows() != 1 || std::strcmp(PQgetvalue(result.get(), 0, 0), "f") != 0)) {
      status = kZdbReadOnlyMedium;
    }
  }
  return status;
}

WORD PostgresBackend::ApplyLockTimeout() {
  // 0 means "do not wait"; the server's 0 would mean "wait for ever", so a lock is then only tried.
  parameters_.Clear();
  // Example: a timeout of 0 becomes "1ms", and 2500 becomes "2500ms".
  parameters_.AddText(std::to_string(lock_timeout_ == 0 ? 1 : lock_timeout_) + "ms");
  Result result;
  return RunOnce("SELECT pg_catalog.set_config('lock_timeout', $1, false)", parameters_, &result);
}

void PostgresBackend::SetLockTimeout(DWORD milliseconds) {
  // The value is clamped so that it fits a signed 32-bit millisecond count.
  lock_timeout_ = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds;
  // The result is ignored; with no open connection, the next Open applies the value in
  // SetUpSession.
  if (connection_.is_open()) ApplyLockTimeout();
}

WORD PostgresBackend::TakeOpenLock() {
  parameters_.Clear();
  parameters_.AddInteger(open_lock_key_);
  Result result;
  // An exclusive opener takes the exclusive form of the same key, so it cannot hold the lock
  // together with any other open handle.
  return RunOnce(exclusive_ ? "SELECT pg_catalog.pg_advisory_lock($1)" : "SELECT pg_catalog.pg_advisory_lock_shared($1)",
                 parameters_, &result);
}

WORD PostgresBackend::ProbeSchema(SchemaState* state) {
  parameters_.Clear();
  parameters_.AddText(address_.schema);
  Result result;
  WORD status = RunOnce(ProbeSchemaSql(), parameters_, &result);
  if (status != kZdbOk) return status;
  const Oid types[] = {kBoolOid, kInt8Oid, kBoolOid};
  // The probe must answer one row: whether the schema exists, how many relations it holds, and
  // whether zel_store is among them.
  if (!result.HasColumns(types, 3) || result.rows() != 1) return kZdbIoError;
  if (!result.Boolean(0, 0)) {
    *state = SchemaState::kMissing;
    return kZdbOk;
  }
  if (result.Integer(0, 1) == 0) {
    *state = SchemaState::kEmpty;
    return kZdbOk;
  }
  *state = SchemaState::kForeign;
  if (!result.Boolean(0, 2)) return kZdbOk;
  // A table named zel_store: ours only when it carries the format mark.
  parameters_.Clear();
  parameters_.AddText("format");
  Result mark;
  const bool in_transaction = InTransaction();
  // CreateStore probes inside its write transaction, where a failed query would leave the whole
  // transaction only able to roll back.
  if (in_transaction) connection_.Exec("SAVEPOINT zel_probe");  // someone else's zel_store may fail the query
  status = RunOnce(StoreValueSql(address_.schema), parameters_, &mark);
  if (in_transaction) connection_.Exec(status == kZdbOk ? "RELEASE SAVEPOINT zel_probe" : "ROLLBACK TO SAVEPOINT zel_probe");
  // Any other failure of the mark query leaves the state at kForeign and returns kZdbOk.
  if (status == kZdbConnectionLost) return status;
  const Oid mark_type[] = {kInt8Oid};
  if (status == kZdbOk && mark.HasColumns(mark_type, 1) && mark.rows() == 1 && mark.Integer(0, 0) == kFormatMark) {
    *state = SchemaState::kStore;
  }
  return kZdbOk;
}

WORD PostgresBackend::CreateStore() {
  // Under the store's write lock, so that two handles making the same store do not both make it.
  WORD status = Begin(TransactionKind::kWrite);
  if (status != kZdbOk) return status;
  SchemaState state = SchemaState::kForeign;
  // The probe runs again under the write lock: another handle may have made the store, or
  // something else, since Open's probe.
  status = ProbeSchema(&state);
  if (status == kZdbOk && state == SchemaState::kForeign) status = kZdbNotAStore;  // appeared meanwhile
  // When the store already exists, nothing is created and the empty transaction is committed.
  if (status == kZdbOk && state != SchemaState::kStore) {
    status = connection_.Exec(CreateSchemaSql(address_.schema).c_str());
    if (status == kZdbOk) status = connection_.Exec(CreateCatalogueSql(address_.schema).c_str());
    if (status == kZdbOk) {
      parameters_.Clear();
      parameters_.AddText("format");
      parameters_.AddInteger(kFormatMark);
      parameters_.AddText("version");
      parameters_.AddInteger(kCatalogueVersion);
      Result result;
      status = RunOnce(InsertStoreMarksSql(address_.schema), parameters_, &result);
    }
    // Without the right to create a schema or tables there, the store cannot be made.
    if (status == kZdbReadOnly || status == kZdbDamaged) status = kZdbCannotOpen;
  }
  if (status == kZdbOk) return Commit();
  Rollback();
  return status;
}

bool PostgresBackend::InTransaction() const {
  // A transaction in which a statement failed (PQTRANS_INERROR) can only be rolled back.
  const PGTransactionStatusType state = connection_.transaction_status();
  // A transaction in error counts as none here, so callers only roll it back.
  return state == PQTRANS_INTRANS || state == PQTRANS_ACTIVE;
}

WORD PostgresBackend::Begin(TransactionKind kind) {
  if (kind == TransactionKind::kRead) {
    // The snapshot is taken by the first statement, here, not by the first read of a cursor.
    return connection_.Exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; SELECT 1");
  }
  WORD status = connection_.Exec("BEGIN ISOLATION LEVEL READ COMMITTED");
  if (status != kZdbOk) return status;
  parameters_.Clear();
  parameters_.AddInteger(write_lock_key_);
  Result result;
  // A lock timeout of 0 means "do not wait", so the lock is only tried and a held lock gives
  // kZdbBusy.
  if (lock_timeout_ == 0) {
    status = RunStatement(StatementKey(StatementKind::kTryLockWrite),
                          [] { return std::string("SELECT pg_catalog.pg_try_advisory_xact_lock($1)"); }, parameters_,
                          &result);
    if (status == kZdbOk && !result.Boolean(0, 0)) status = kZdbBusy;
  } else {
    status = RunStatement(StatementKey(StatementKind::kLockWrite),
                          [] { return std::string("SELECT pg_catalog.pg_advisory_xact_lock($1)"); }, parameters_,
                          &result);
  }
  // A write transaction whose lock was not taken is ended at once, so none stays open without the
  // lock.
  if (status != kZdbOk) Rollback();
  return status;
}

WORD PostgresBackend::Commit() {
  // The counters are settled inside the transaction, so the identifiers given back commit or
  // vanish together with the rows.
  WORD status = SettleIdCounters();
  Result result;
  if (status == kZdbOk) status = connection_.Exec("COMMIT", &result);
  // A transaction that failed part-way answers COMMIT with ROLLBACK: none of its work is kept.
  if (status == kZdbOk && std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) status = kZdbCommitFailed;
  if (status != kZdbOk) Rollback();
  // Every failure except a lost connection is reported as kZdbCommitFailed, after the rollback.
  return status == kZdbConnectionLost ? status : status == kZdbOk ? kZdbOk : kZdbCommitFailed;
}

WORD PostgresBackend::Rollback() {
  // The caches are cleared before anything else, so a lost connection still leaves no blocks or
  // floors of the ended transaction.
  id_blocks_.clear();
  id_floors_.clear();
  if (connection_.lost()) return kZdbConnectionLost;
  // An idle session has nothing to roll back, and no statement is sent.
  return connection_.transaction_status() == PQTRANS_IDLE ? kZdbOk : connection_.Exec("ROLLBACK");
}

WORD PostgresBackend::Step(Savepoint savepoint, SavepointStep step) {
  // Identifiers taken or written after a savepoint go back with it when it is rolled back: it is
  // set on the counters as they stand, and rolling back to it undoes the blocks and floors since.
  if (step == SavepointStep::kSet) {
    const WORD status = SettleIdCounters();
    if (status != kZdbOk) return status;
  }
  const WORD status = connection_.Exec(SavepointSql(savepoint, step));
  if (step == SavepointStep::kRollBackTo) {
    // Cleared even when the rollback statement failed; blocks are then taken again from the
    // server's counter.
    id_blocks_.clear();
    id_floors_.clear();
  }
  return status;
}

WORD PostgresBackend::RunOnce(const std::string& sql, Parameters& parameters, Result* result) {
  return connection_.Run(sql, parameters, result);
}

WORD PostgresBackend::RunStatement(std::uint64_t key, const std::function<std::string()>& make_sql,
                                   Parameters& parameters, Result* result) {
  auto found = prepared_.find(key);
  if (found == prepared_.end()) {
    // Example: key 0x0300000500000002 is prepared as "zel_216172803339567106". make_sql is called
    // only when the statement is first prepared in the session.
    const std::string name = "zel_" + std::to_string(key);
    WORD status = connection_.Prepare(name, make_sql(), parameters);
    // A failed prepare caches nothing, so the next call prepares again.
    if (status != kZdbOk) return status;
    found = prepared_.emplace(key, name).first;
  }
  return connection_.RunPrepared(found->second, parameters, result);
}

const std::vector<Oid>& PostgresBackend::RowTypes(const TableDef& table) {
  // Cached per table number: column 0 is the position (int8), and each field follows in order.
  std::vector<Oid>& types = row_types_[table.number];
  if (types.empty()) {
    types.push_back(kInt8Oid);
    for (const FieldDef& field : table.fields) {
      const std::string type = ColumnType(field.type);
      // Only "bigint" and "real" columns get their own types; every other column type is read as
      // bytea.
      types.push_back(type == "bigint" ? kInt8Oid : type == "real" ? kFloat4Oid : kByteaOid);
    }
  }
  return types;
}

WORD PostgresBackend::ReadCatalogue(CatalogueRows* rows) {
  *rows = CatalogueRows();
  const std::string& schema = address_.schema;
  struct Query {
    StatementKind kind;
    std::function<std::string()> sql;
    std::vector<Oid> types;
    std::vector<std::vector<StoredValue>>* rows;
  };
  std::vector<std::vector<StoredValue>> versions;
  const Query queries[] = {
      {StatementKind::kReadSetting, [&] { return StoreValueSql(schema); }, {kInt8Oid}, &versions},
      {StatementKind::kReadIndexes, [&] { return ReadIndexesSql(schema); }, {kInt8Oid, kInt8Oid, kInt8Oid},
       &rows->indexes},
      {StatementKind::kReadTables, [&] { return ReadTablesSql(schema); }, {kInt8Oid, kByteaOid, kByteaOid},
       &rows->tables},
      {StatementKind::kReadFields, [&] { return ReadFieldsSql(schema); },
       {kInt8Oid, kInt8Oid, kByteaOid, kByteaOid, kInt8Oid, kInt8Oid, kInt8Oid, kInt8Oid}, &rows->fields},
  };
  for (const Query& query : queries) {
    parameters_.Clear();
    // Only the version query takes a parameter, the settings key "version".
    if (query.kind == StatementKind::kReadSetting) parameters_.AddText("version");
    Result result;
    WORD status = RunStatement(StatementKey(query.kind), query.sql, parameters_, &result);
    if (status != kZdbOk) return status;
    // A result whose column types differ from the expected ones is treated as a damaged catalogue,
    // not as an I/O failure.
    if (!result.HasColumns(query.types.data(), static_cast<int>(query.types.size()))) return kZdbDamaged;
    ReadCells(result, query.rows);
  }
  // HasColumns checked that the version result has exactly one column, so row[0] exists in every
  // row.
  for (auto& row : versions) rows->versions.push_back(std::move(row[0]));
  return kZdbOk;
}

WORD PostgresBackend::WriteTable(const ParsedTableEntry& entry) {
  const std::string& schema = address_.schema;
  const TableDef& table = entry.table;
  Result result;
  WORD status = kZdbOk;
  // The order is index rows, then the table row, then field rows, then the table and its indexes:
  // each step stops at the first failure, and the caller's transaction discards what came before.
  for (const IndexDef& index : entry.new_indexes) {
    parameters_.Clear();
    parameters_.AddInteger(index.number);
    parameters_.AddInteger(index.key_class);
    parameters_.AddInteger(index.key_type);
    status = RunOnce(InsertIndexSql(schema), parameters_, &result);
    if (status != kZdbOk) break;
  }
  if (status == kZdbOk) {
    parameters_.Clear();
    parameters_.AddInteger(table.number);
    parameters_.AddBytes(table.name.data(), table.name.size());
    parameters_.AddBytes(table.display_name.data(), table.display_name.size());
    status = RunOnce(InsertTableSql(schema), parameters_, &result);
  }
  for (DWORD number = 0; status == kZdbOk && number < table.fields.size(); ++number) {
    const FieldDef& field = table.fields[number];
    parameters_.Clear();
    parameters_.AddInteger(table.number);
    // The field number stored is the field's position in table.fields.
    parameters_.AddInteger(number);
    parameters_.AddBytes(field.name.data(), field.name.size());
    parameters_.AddBytes(field.display_name.data(), field.display_name.size());
    parameters_.AddInteger(field.type);
    parameters_.AddInteger(field.size);
    parameters_.AddInteger(field.index);
    parameters_.AddInteger(field.flags);
    status = RunOnce(InsertFieldSql(schema), parameters_, &result);
  }
  if (status == kZdbOk) status = connection_.Exec(CreateTableSql(schema, table).c_str());
  for (DWORD field : table.key_fields) {
    if (status != kZdbOk) break;
    // One server index is made per key field, from the IndexDef that the field's index number
    // names.
    status = connection_.Exec(CreateIndexSql(schema, table, field, entry.indexes.at(table.fields[field].index)).c_str());
  }
  // A duplicate in the catalogue rows means the table's number or name is already there.
  return status == kZdbDuplicateKey ? kZdbTableExists : status;
}

WORD PostgresBackend::CheckStorage() { return connection_.Exec("SELECT 1"); }

bool PostgresBackend::TableMatches(const TableDef& table, const std::map<DWORD, IndexDef>& indexes) {
  const std::string table_name = "zt_" + std::to_string(table.number);
  parameters_.Clear();
  parameters_.AddText(address_.schema);
  parameters_.AddText(table_name);
  Result columns;
  const Oid column_types[] = {kTextOid, kTextOid, kBoolOid};
  // The table needs exactly one column more than it has fields: the position column comes first.
  if (RunOnce(TableColumnsSql(), parameters_, &columns) != kZdbOk || !columns.HasColumns(column_types, 3) ||
      columns.rows() != static_cast<int>(table.fields.size()) + 1) {
    return false;
  }
  for (int row = 0; row < columns.rows(); ++row) {
    const std::string name = row == 0 ? "pos" : "f" + std::to_string(row - 1);
    const std::string type = row == 0 ? "bigint" : ColumnType(table.fields[static_cast<size_t>(row - 1)].type);
    // Example: row 0 must be pos with type bigint, and row 3 must be f2 with the type that
    // ColumnType gives field 2. The flag in the third column must be true in every row.
    if (Text(columns, row, 0) != name || Text(columns, row, 1) != type || !columns.Boolean(row, 2)) return false;
  }
  const Oid index_types[] = {kBoolOid, kBoolOid, kTextOid};
  for (DWORD field : table.key_fields) {
    const IndexDef& index = indexes.at(table.fields[field].index);
    const bool unique = index.key_class == kZdbKeyUnique;
    parameters_.Clear();
    parameters_.AddText(address_.schema);
    parameters_.AddText(table_name);
    parameters_.AddText("zx_" + std::to_string(index.number));
    Result shape;
    if (RunOnce(IndexShapeSql(), parameters_, &shape) != kZdbOk || !shape.HasColumns(index_types, 3) ||
        shape.rows() != 1) {
      return false;
    }
    // Example: a non-unique key on field 3 must index "f3,pos", and a unique key on field 3 only
    // "f3".
    const std::string expected = "f" + std::to_string(field) + (unique ? "" : ",pos");
    // The first flag must match whether the index is unique, and the second flag must be true.
    if (shape.Boolean(0, 0) != unique || !shape.Boolean(0, 1) || Text(shape, 0, 2) != expected) return false;
  }
  return true;
}

std::unique_ptr<RowRun> PostgresBackend::NewRun() { return std::make_unique<PgRun>(this); }

void PostgresBackend::AddFields(const TableView& view, Parameters* parameters) const {
  const TableDef& table = view.table();
  for (DWORD field = 0; field < table.fields.size(); ++field) {
    const ValueView value = view.FieldValue(field);
    switch (value.kind) {
      case ValueKind::kInteger:
        parameters->AddInteger(value.integer);
        break;
      case ValueKind::kReal:
        // Reals are narrowed to float to match the real columns that ColumnType gives them.
        parameters->AddReal(static_cast<float>(value.real));
        break;
      default:
        // Every other kind goes as raw bytes of the view's buffer.
        parameters->AddBytes(value.data, value.size);
        break;
    }
  }
}

WORD PostgresBackend::Insert(const TableView& view, std::int64_t* position) {
  const TableDef& table = view.table();
  parameters_.Clear();
  // The parameters follow field order; Update adds the position after them as the last parameter.
  AddFields(view, &parameters_);
  Result result;
  WORD status = RunStatement(StatementKey(StatementKind::kInsert, table.number),
                             [&] { return InsertRowSql(address_.schema, table); }, parameters_, &result);
  if (status != kZdbOk) return status;
  if (result.rows() == 0) return kZdbDuplicateKey;  // ON CONFLICT DO NOTHING wrote nothing
  *position = result.Integer(0, 0);
  // Only a row that was really written moves the identifier counters.
  NoteWrittenId(view);
  return kZdbOk;
}

WORD PostgresBackend::Update(const TableView& view, std::int64_t position, bool keys_unchanged) {
  const TableDef& table = view.table();
  parameters_.Clear();
  AddFields(view, &parameters_);
  parameters_.AddInteger(position);
  Result result;
  // Setting no key column leaves every index entry as it is (and lets the server update the row
  // in place); with the keys as they are, no unique key can be repeated.
  if (keys_unchanged && table.key_fields.size() < table.fields.size()) {
    WORD status = RunStatement(StatementKey(StatementKind::kUpdateNonKeys, table.number),
                               [&] { return UpdateNonKeysRowSql(address_.schema, table); }, parameters_, &result);
    if (status != kZdbOk) return status;
    if (result.rows() == 0) return kZdbRecordDeleted;
    NoteWrittenId(view);
    return kZdbOk;
  }
  WORD status = RunStatement(StatementKey(StatementKind::kUpdate, table.number),
                             [&] { return UpdateRowSql(address_.schema, table); }, parameters_, &result);
  if (status != kZdbOk) return status;
  if (result.rows() == 1) {
    NoteWrittenId(view);
    return kZdbOk;
  }
  // Nothing was written: the record is gone, or a unique key of it is another record's.
  parameters_.Clear();
  parameters_.AddInteger(position);
  Result exists;
  status = RunStatement(StatementKey(StatementKind::kRowExists, table.number),
                        [&] { return RowExistsSql(address_.schema, table); }, parameters_, &exists);
  if (status != kZdbOk) return status;
  // A row still at the position means the update was refused because a unique key clashed.
  return exists.rows() == 1 ? kZdbDuplicateKey : kZdbRecordDeleted;
}

WORD PostgresBackend::Delete(const TableDef& table, std::int64_t position) {
  parameters_.Clear();
  parameters_.AddInteger(position);
  Result result;
  WORD status = RunStatement(StatementKey(StatementKind::kDelete, table.number),
                             [&] { return DeleteRowSql(address_.schema, table); }, parameters_, &result);
  if (status != kZdbOk) return status;
  // PQcmdTuples gives the affected row count as text; "0" means no row was at that position.
  return std::strcmp(PQcmdTuples(result.get()), "0") == 0 ? kZdbRecordDeleted : kZdbOk;
}

WORD PostgresBackend::Count(const TableDef& table, std::int64_t* count) {
  parameters_.Clear();
  Result result;
  WORD status = RunStatement(StatementKey(StatementKind::kCount, table.number),
                             [&] { return CountRowsSql(address_.schema, table); }, parameters_, &result);
  if (status != kZdbOk) return status;
  const Oid types[] = {kInt8Oid};
  if (!result.HasColumns(types, 1) || result.rows() != 1) return kZdbDamaged;
  *count = result.Integer(0, 0);
  return kZdbOk;
}

WORD PostgresBackend::TakeId(const TableDef& table, DWORD* id) {
  IdBlock& block = id_blocks_[table.number];
  if (block.next == block.end) {
    // Used up (the server's counter stands right after it, or past identifiers written since):
    // the next block, twice as large.
    WORD status = RaiseIdCounter(table.number);
    if (status != kZdbOk) return status;
    // Example: successive blocks are 1, 2, 4 and 8 identifiers long, up to kMaxIdBlock. The first
    // block after a failure starts at 1 again, because the failed entry is erased.
    const int size = block.size == 0 ? 1 : std::min(2 * block.size, kMaxIdBlock);
    parameters_.Clear();
    parameters_.AddInteger(table.number);
    parameters_.AddInteger(size);
    Result result;
    status = RunStatement(StatementKey(StatementKind::kTakeIds), [&] { return TakeIdsSql(address_.schema); },
                          parameters_, &result);
    // The server handed out no block, which is reported as kZdbEndOfTable.
    if (status == kZdbOk && result.rows() == 0) status = kZdbEndOfTable;
    if (status != kZdbOk) {
      id_blocks_.erase(table.number);
      return status;
    }
    // The block holds the next identifier and the end of the block (not part of it), as the server
    // returned them, and its size.
    block = {result.Integer(0, 0), result.Integer(0, 1), size};
  }
  *id = static_cast<DWORD>(block.next++);
  return kZdbOk;
}

WORD PostgresBackend::SettleIdCounters() {
  WORD status = kZdbOk;
  for (const auto& [number, block] : id_blocks_) {
    // After the first failure, the remaining blocks are skipped rather than given back.
    if (status != kZdbOk || block.next == block.end) continue;
    parameters_.Clear();
    parameters_.AddInteger(number);
    parameters_.AddInteger(block.next);
    parameters_.AddInteger(block.end);
    Result result;
    status = RunStatement(StatementKey(StatementKind::kGiveBackIds),
                          [&] { return GiveBackIdsSql(address_.schema); }, parameters_, &result);
  }
  id_blocks_.clear();
  while (status == kZdbOk && !id_floors_.empty()) status = RaiseIdCounter(id_floors_.begin()->first);
  id_floors_.clear();
  return status;
}

WORD PostgresBackend::RaiseIdCounter(DWORD number) {
  auto found = id_floors_.find(number);
  // A table with no noted floor needs no statement.
  if (found == id_floors_.end()) return kZdbOk;
  parameters_.Clear();
  parameters_.AddInteger(number);
  parameters_.AddInteger(found->second);
  // The floor is erased before the statement runs, so it is tried only once even when the
  // statement fails.
  id_floors_.erase(found);
  Result result;
  return RunStatement(StatementKey(StatementKind::kRaiseCounter), [&] { return RaiseIdCounterSql(address_.schema); },
                      parameters_, &result);
}

void PostgresBackend::NoteWrittenId(const TableView& view) {
  const TableDef& table = view.table();
  if (table.id_field < 0) return;
  const std::int64_t id = view.FieldValue(static_cast<DWORD>(table.id_field)).integer;
  // 0 and 0xFFFFFFFF are never handed out: writing them leaves the counter where it is.
  if (id < 1 || id > 4294967294) return;
  auto found = id_blocks_.find(table.number);
  if (found != id_blocks_.end()) {
    IdBlock& block = found->second;
    if (id < block.end) {
      // The server's counter stands past it already; the block goes on after it.
      block.next = std::max(block.next, id + 1);
      return;
    }
    // An identifier at or past the block's end drops the block, without giving its rest back, and
    // notes a floor instead.
    id_blocks_.erase(found);
  }
  std::int64_t& floor = id_floors_[table.number];
  // Example: writing 40 and then 25 leaves the floor at 41.
  floor = std::max(floor, id + 1);
}

WORD PostgresBackend::LowestFreeId(const TableDef& table, DWORD* id) {
  if (table.id_field < 0) {
    *id = 1;  // no identifier field to collide with
    return kZdbOk;
  }
  parameters_.Clear();
  Result result;
  WORD status = RunStatement(StatementKey(StatementKind::kLowestFreeId, table.number),
                             [&] { return LowestFreeIdSql(address_.schema, table); }, parameters_, &result);
  if (status != kZdbOk) return status;
  // The query must answer exactly one row.
  if (result.rows() != 1) return kZdbIoError;
  *id = static_cast<DWORD>(result.Integer(0, 0));
  return kZdbOk;
}

WORD PostgresBackend::ReadIdCounter(const TableDef& table, std::int64_t* next) {
  // Settling first brings the server's counter up to date with taken blocks and noted floors, and
  // drops the blocks.
  WORD status = SettleIdCounters();
  if (status != kZdbOk) return status;
  parameters_.Clear();
  parameters_.AddInteger(table.number);
  Result result;
  status = RunStatement(StatementKey(StatementKind::kReadCounter),
                        [&] { return ReadIdCounterSql(address_.schema); }, parameters_, &result);
  if (status != kZdbOk) return status;
  if (result.rows() != 1) return kZdbDamaged;
  *next = result.Integer(0, 0);
  return kZdbOk;
}

WORD PostgresBackend::SetIdCounter(const TableDef& table, std::int64_t next) {
  // The blocks are dropped first, so no cached block can hand out identifiers below the new
  // counter.
  const WORD status = SettleIdCounters();
  if (status != kZdbOk) return status;
  parameters_.Clear();
  parameters_.AddInteger(table.number);
  parameters_.AddInteger(next);
  Result result;
  return RunStatement(StatementKey(StatementKind::kSetCounter), [&] { return SetIdCounterSql(address_.schema); },
                      parameters_, &result);
}

WORD PostgresBackend::ReadSetting(const char* key, std::int64_t* value) {
  parameters_.Clear();
  parameters_.AddText(key);
  Result result;
  WORD status = RunStatement(StatementKey(StatementKind::kReadSetting), [&] { return StoreValueSql(address_.schema); },
                             parameters_, &result);
  if (status != kZdbOk) return status;
  const Oid types[] = {kInt8Oid};
  if (!result.HasColumns(types, 1)) return kZdbDamaged;
  // A missing key is reported as kZdbKeyNotFound, after the column check, so a wrong result shape
  // still counts as damage.
  if (result.rows() == 0) return kZdbKeyNotFound;
  *value = result.Integer(0, 0);
  return kZdbOk;
}

WORD PostgresBackend::WriteSetting(const char* key, std::int64_t value) {
  parameters_.Clear();
  parameters_.AddText(key);
  parameters_.AddInteger(value);
  Result result;
  return RunStatement(StatementKey(StatementKind::kWriteSetting), [&] { return SetStoreValueSql(address_.schema); },
                      parameters_, &result);
}

}  // namespace postgres
}  // namespace engine

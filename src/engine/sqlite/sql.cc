/*
 * Wraps SQLite statements so that each is finalised once, and resets them when a scope ends.
 * Prepare fills a Statement slot, which the backend keeps for later calls; BindValue binds an
 * engine value by its kind, and StatusFromSqlite turns a result code into an engine status.
 */
#include "engine/sqlite/sql.h"

#include "tavobj/engine/status.h"

namespace engine {

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this check, assigning a statement to itself would finalise it and then keep the
  // finalised pointer.
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = other.statement_;
    other.statement_ = nullptr;
  }
  return *this;
}

int Prepare(sqlite3* db, const std::string& sql, Statement* statement) {
  sqlite3_stmt* prepared = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, as the backend's
  // statement slots do.
  int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                              &prepared, nullptr);
  *statement = Statement(rc == SQLITE_OK ? prepared : nullptr);
  if (rc != SQLITE_OK) sqlite3_finalize(prepared);
  return rc;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int BindValue(sqlite3_stmt* statement, int parameter, const ValueView& value, bool copy) {
  switch (value.kind) {
    case ValueKind::kInteger:
      return sqlite3_bind_int64(statement, parameter, value.integer);
    case ValueKind::kReal:
      return sqlite3_bind_double(statement, parameter, value.real);
    case ValueKind::kText:
      // A null data pointer is bound as "", so an empty text or byte value is stored as empty and
      // not as NULL.
      return sqlite3_bind_text(statement, parameter, value.data ? value.data : "", static_cast<int>(value.size),
                               copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
    case ValueKind::kBytes:
      return sqlite3_bind_blob(statement, parameter, value.data ? value.data : "", static_cast<int>(value.size),
                               copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
    case ValueKind::kNull:
      break;
  }
  // kNull, and any kind not listed above, is bound as NULL.
  return sqlite3_bind_null(statement, parameter);
}

WORD StatusFromSqlite(int result_code) {
  // Extended codes, which the backend asks for with SQLITE_OPEN_EXRESCODE, are cut to their
  // primary code: SQLITE_CONSTRAINT_UNIQUE becomes SQLITE_CONSTRAINT.
  switch (result_code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kZdbOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kZdbBusy;
    case SQLITE_READONLY:
      return kZdbReadOnly;
    case SQLITE_CONSTRAINT:
      // Every constraint failure, NOT NULL included, maps to this one status.
      return kZdbDuplicateKey;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
      return kZdbDamaged;
    case SQLITE_CANTOPEN:
      return kZdbCannotOpen;
    case SQLITE_FULL:
      return kZdbDiskFull;
    default:
      return kZdbIoError;
  }
}

}  // namespace engine

// Small helpers over the SQLite C API used throughout the SQLite backend.
#ifndef TAVOBJ_ENGINE_SQLITE_SQL_H_
#define TAVOBJ_ENGINE_SQLITE_SQL_H_

#include <sqlite3.h>

#include <string>

#include "engine/value.h"
#include "tavobj/platform/types.h"

namespace engine {

// Owns one prepared statement; finalises it on destruction.
class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(Statement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Resets a statement when the scope ends, so that no statement holds a read transaction open
// between engine calls.
class StatementReset {
 public:
  explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementReset() { sqlite3_reset(statement_); }
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

// Prepares `sql` for repeated use. The SQLite result code; *statement is null on failure.
int Prepare(sqlite3* db, const std::string& sql, Statement* statement);

// Runs SQL text without results. The SQLite result code.
int Exec(sqlite3* db, const char* sql);

// Binds a value as its kind says (text as TEXT, bytes as BLOB). Text and bytes are bound in place
// (`copy` false: they must stay as they are until the statement is reset) or copied by SQLite.
int BindValue(sqlite3_stmt* statement, int parameter, const ValueView& value, bool copy = false);

// The engine status for an SQLite result code that is not SQLITE_OK/ROW/DONE.
WORD StatusFromSqlite(int result_code);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_SQL_H_

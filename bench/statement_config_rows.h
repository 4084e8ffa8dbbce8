// The statements of the whole-configuration baseline (ConfigRowStore, config_rows.h), written once
// for every raw client: a client gives its connection (its prepared statements, its transactions
// and the tables, made when it connects), and the rows are read and written through it. The SQL
// is what SQLite and PostgreSQL both take; parameters are written ?1, ?2, ..., and a client whose
// server numbers them otherwise rewrites them when it prepares the statement.
//
// Every failure aborts the run: a baseline that cannot do its work measures nothing.
#ifndef TAVOBJ_BENCH_STATEMENT_CONFIG_ROWS_H_
#define TAVOBJ_BENCH_STATEMENT_CONFIG_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config_rows.h"

namespace bench {

// One prepared statement of a raw client. Int/Text/Blob bind the values from the first parameter
// on (a bound text or blob must stay as it is until the statement is stepped); Step runs it at the
// first call and moves to the next row: true while there is one, false (and reset) at the end.
// Reset ends a query before its last row and forgets the values bound.
class RawStatement {
 public:
  virtual ~RawStatement() = default;

  virtual RawStatement& Int(std::int64_t value) = 0;
  virtual RawStatement& Text(const std::string& value) = 0;
  virtual RawStatement& Blob(const void* value, size_t size) = 0;
  virtual bool Step() = 0;
  virtual void Reset() = 0;

  // Columns of the current row: an integer (0 for NULL), text bytes, and bytes copied into `into`
  // (cut to `size`, the rest zeroed).
  virtual std::int64_t Integer(int column) const = 0;
  virtual std::string String(int column) const = 0;
  virtual void Bytes(int column, void* into, size_t size) const = 0;

  DWORD Dword(int column) const { return static_cast<DWORD>(Integer(column)); }
  WORD Word(int column) const { return static_cast<WORD>(Integer(column)); }
  int32_t Long(int column) const { return static_cast<int32_t>(Integer(column)); }
  // Steps through every row (a write has none).
  void Run() {
    while (Step()) {
    }
  }
};

// A raw client's connection to a store of the configuration tables (desktops, policies, rights,
// nodes, groups, items, links, targets; columns as the store's fields, in their order).
class RawConnection {
 public:
  virtual ~RawConnection() = default;

  virtual std::unique_ptr<RawStatement> Prepare(const std::string& sql) = 0;
  // A read snapshot, or a write transaction that keeps other writers out; Commit ends either.
  virtual void BeginRead() = 0;
  virtual void BeginWrite() = 0;
  virtual void Commit() = 0;
};

// The baseline over `connection` (owned), its statements prepared once, here.
std::unique_ptr<ConfigRowStore> MakeStatementConfigRows(std::unique_ptr<RawConnection> connection);

}  // namespace bench

#endif  // TAVOBJ_BENCH_STATEMENT_CONFIG_ROWS_H_

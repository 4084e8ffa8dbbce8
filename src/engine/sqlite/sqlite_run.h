// A cursor's run of rows in a store file. A run is a chain of at most two queries of queries.h:
// after a place in an index of duplicate keys, first the records with the same key and a larger
// position, then the records with a larger key (SQLite seeks both on the index, where one
// row-value comparison would scan all records with equal keys). A find is one query from the key
// onwards, empty unless its first row has the key. An open-ended run steps statements
// of its own, so that SQLite moves its b-tree cursor one entry per row instead of seeking from the
// root; a single-row run uses the backend's shared LIMIT 1 statements.
#ifndef TAVOBJ_ENGINE_SQLITE_SQLITE_RUN_H_
#define TAVOBJ_ENGINE_SQLITE_SQLITE_RUN_H_

#include <map>
#include <tuple>

#include "engine/backend.h"
#include "engine/sqlite/queries.h"
#include "engine/sqlite/sql.h"

namespace engine {

class SqliteBackend;

class SqliteRun final : public RowRun, private Row {
 public:
  explicit SqliteRun(SqliteBackend* backend) : backend_(backend) {}
  ~SqliteRun() override { Stop(); }

  WORD Start(const RunRequest& request) override;
  WORD Next(const Row** row) override;
  void Stop() override;

 private:
  std::int64_t Position() const override;
  ValueView Field(DWORD field, BYTE type) const override;
  ValueView Key(DWORD field) const override;
  void StoredFields(ValueView* values) const override;

  // Makes `query` the current statement, with the run's key and position bound.
  WORD Open(CursorQuery query);
  // True when the current row has the key sought (a find's first row is the first at or after it).
  bool HasKeySought() const;

  SqliteBackend* backend_;
  const TableDef* table_ = nullptr;
  DWORD index_ = 0;
  int key_field_ = -1;
  bool single_ = false;
  bool from_ = false;         // a find: no row with the key ends the run
  bool any_row_ = false;
  StoredValue key_;           // the place's key, or the key sought
  std::int64_t position_ = 0;
  CursorQuery chain_[2] = {};
  int chain_length_ = 0;
  int chain_next_ = 0;
  sqlite3_stmt* current_ = nullptr;
  std::map<std::tuple<DWORD, DWORD, int>, Statement> own_;  // (table, index, query)
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_SQLITE_RUN_H_

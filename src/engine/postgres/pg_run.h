// A cursor's run of rows on the server: keyset paging. A run asks for a batch of rows in index
// order from a place (WHERE (key, pos) > (last key, last pos) ORDER BY key, pos LIMIT n), hands
// them out one by one, and asks for the next batch after the last row it handed out, so that a
// walk pays one round trip per batch rather than per record. Batches grow from a few rows (a find
// usually reads one record; a find on a unique key asks for that one alone) to kMaxBatch.
#ifndef TAVOBJ_ENGINE_POSTGRES_PG_RUN_H_
#define TAVOBJ_ENGINE_POSTGRES_PG_RUN_H_

#include "engine/backend.h"
#include "engine/postgres/pg_connection.h"
#include "engine/postgres/pg_sql.h"

namespace engine {
namespace postgres {

class PostgresBackend;

// A row of a batch: the batch's row `row`, read as `table`'s row.
class PgRow : public Row {
 public:
  void Set(const Result* result, int row, const TableDef* table) {
    result_ = result;
    row_ = row;
    table_ = table;
  }
  std::int64_t Position() const override { return result_->Integer(row_, 0); }
  ValueView Field(DWORD field, BYTE type) const override;
  ValueView Key(DWORD field) const override { return Field(field, table_->fields[field].type); }
  void StoredFields(ValueView* values) const override;

 private:
  const Result* result_ = nullptr;
  int row_ = 0;
  const TableDef* table_ = nullptr;
};

class PgRun : public RowRun {
 public:
  static constexpr int kFirstBatch = 8;
  static constexpr int kMaxBatch = 1024;

  explicit PgRun(PostgresBackend* backend) : backend_(backend) {}

  WORD Start(const RunRequest& request) override;
  WORD Next(const Row** row) override;
  void Stop() override;

 private:
  // Asks for the rows of `query` from the place (key, position), at most `limit` of them.
  WORD Fetch(RunQuery query, const StoredValue* key, std::int64_t position, int limit);

  PostgresBackend* backend_;
  const TableDef* table_ = nullptr;
  DWORD index_ = 0;
  RunOrder order_;
  bool forward_ = true;
  Result batch_;
  int next_ = 0;      // the batch's next row to hand out
  int limit_ = 0;     // rows asked for in the batch
  bool more_ = false;  // the batch was full: rows may follow it
  StoredValue place_key_;
  PgRow row_;
  Parameters parameters_;
};

}  // namespace postgres
}  // namespace engine

#endif  // TAVOBJ_ENGINE_POSTGRES_PG_RUN_H_

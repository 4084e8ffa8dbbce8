/*
 * Pages a cursor's rows from the server in batches. Start resets the run, takes the index's key
 * field and whether it is unique, and fetches a first batch sized by the request. Next hands out
 * that batch's rows through one PgRow. When a full batch is used up, Next fetches the next one
 * from the last row's place. Fetch binds key, position and limit in the order the run query
 * numbers them, and refuses a result whose column types differ from the table's. A handed-out row
 * reads straight from the batch, so it holds only until the next Next, Start or Stop.
 */
#include "engine/postgres/pg_run.h"

#include <algorithm>

#include "engine/postgres/pg_backend.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {
namespace postgres {

namespace {

// Long, short and boolean fields are all stored as bigint columns, so all three are read and bound
// as int8.
bool IsIntegerType(BYTE type) { return type == kZdbTypeLong || type == kZdbTypeShort || type == kZdbTypeBool; }

}  // namespace

ValueView PgRow::Field(DWORD field, BYTE type) const {
  // Column 0 of every run result is pos, so field K is column K+1.
  const int column = static_cast<int>(field) + 1;
  ValueView value;
  if (IsIntegerType(type)) {
    value.kind = ValueKind::kInteger;
    value.integer = result_->Integer(row_, column);
  } else if (type == kZdbTypeFloat) {
    value.kind = ValueKind::kReal;
    value.real = result_->Real(row_, column);
  } else {
    // Text fields are bytea columns as well; only the kind set here tells them apart from other
    // bytes.
    value.kind = type == kZdbTypeText || type == kZdbTypeText0 ? ValueKind::kText : ValueKind::kBytes;
    value.data = result_->Bytes(row_, column, &value.size);
  }
  return value;
}

void PgRow::StoredFields(ValueView* values) const {
  // values must have room for one entry per field of the table.
  for (DWORD field = 0; field < table_->fields.size(); ++field) values[field] = Key(field);
}

void PgRun::Stop() {
  // With no batch and more_ false, the next call to Next reports kZdbEndOfTable.
  batch_ = Result();
  next_ = 0;
  more_ = false;
}

WORD PgRun::Fetch(RunQuery query, const StoredValue* key, std::int64_t position, int limit) {
  parameters_.Clear();
  // Parameters go in as key, then position, then limit, which is how RunClauses numbers them $1,
  // $2, $3.
  if (UsesKey(order_, query)) {
    // The key goes as the key field's column type, whatever the value read.
    if (IsIntegerType(table_->fields[static_cast<size_t>(order_.key_field)].type)) {
      parameters_.AddInteger(key->integer);
    } else {
      parameters_.AddBytes(key->bytes.data(), key->bytes.size());
    }
  }
  if (UsesPosition(order_, query)) parameters_.AddInteger(position);
  if (UsesLimit(query)) parameters_.AddInteger(limit);
  const TableDef& table = *table_;
  const RunOrder order = order_;
  WORD status = backend_->RunStatement(
      StatementKey(StatementKind::kRun, table.number, index_, static_cast<int>(query)),
      [&] { return RunQuerySql(backend_->schema(), table, order, query); }, parameters_, &batch_);
  // These are reset whatever the outcome, so a failed fetch leaves an empty run.
  next_ = 0;
  limit_ = limit;
  more_ = false;
  if (status != kZdbOk) {
    batch_ = Result();
    return status;
  }
  const std::vector<Oid>& types = backend_->RowTypes(table);
  if (!batch_.HasColumns(types.data(), static_cast<int>(types.size()))) {
    batch_ = Result();
    return kZdbDamaged;  // the table's columns are not what the catalogue says
  }
  // Only a full batch can have rows after it: with limit 8, 8 rows may go on, 5 cannot. kAt sends
  // no limit, so it never has more.
  more_ = UsesLimit(query) && batch_.rows() == limit;
  return kZdbOk;
}

WORD PgRun::Start(const RunRequest& request) {
  Stop();
  table_ = request.table;
  index_ = request.index;
  order_ = RunOrder();
  // Index 0 keeps the default RunOrder: key_field -1, position order.
  if (request.index != 0) {
    order_.key_field = table_->KeyFieldOf(request.index);
    order_.unique = table_->IsUniqueKey(static_cast<DWORD>(order_.key_field));
  }
  // A find on a unique key has one record with the key; a walk on from there pays one more batch.
  const bool one_match = request.start == RunStart::kFrom && order_.unique;
  // A walk from kFirst asks for 8 rows and a find on a unique key for 1. kAt always asks for 1.
  const int limit = request.single || one_match ? 1 : kFirstBatch;
  switch (request.start) {
    case RunStart::kFirst:
      forward_ = true;
      return Fetch(RunQuery::kFirst, nullptr, 0, limit);
    case RunStart::kLast:
      forward_ = false;
      return Fetch(RunQuery::kLast, nullptr, 0, limit);
    case RunStart::kAfter:
      forward_ = true;
      return Fetch(RunQuery::kAfter, request.key, request.position, limit);
    case RunStart::kBefore:
      forward_ = false;
      return Fetch(RunQuery::kBefore, request.key, request.position, limit);
    case RunStart::kAt:
      forward_ = true;
      return Fetch(RunQuery::kAt, nullptr, request.position, 1);
    case RunStart::kFrom: {
      forward_ = true;
      WORD status = Fetch(RunQuery::kFrom, request.key, 0, limit);
      // With no rows, more_ is false, so the first Next ends the run at once.
      if (status != kZdbOk || batch_.rows() == 0) return status;
      // The first row at or after the key: the run is empty unless it has the key.
      row_.Set(&batch_, 0, table_);
      StoredValue first;
      first.Assign(row_.Key(static_cast<DWORD>(order_.key_field)));
      // The status stays kZdbOk, so a key that is absent shows as an empty run, not as an error.
      if (!(first == *request.key)) Stop();
      return kZdbOk;
    }
  }
  return kZdbBadArgument;
}

WORD PgRun::Next(const Row** row) {
  if (next_ >= batch_.rows()) {
    if (!more_) return kZdbEndOfTable;
    // The next batch starts after the last row handed out.
    row_.Set(&batch_, batch_.rows() - 1, table_);
    const std::int64_t position = row_.Position();
    if (order_.key_field >= 0) place_key_.Assign(row_.Key(static_cast<DWORD>(order_.key_field)));
    WORD status = Fetch(forward_ ? RunQuery::kAfter : RunQuery::kBefore, &place_key_, position,
                        std::min(std::max(limit_, kFirstBatch) * 8, kMaxBatch));
    if (status != kZdbOk) return status;
    // The full batch before may have held the last rows; an empty follow-up ends the run.
    if (batch_.rows() == 0) return kZdbEndOfTable;
  }
  // The one row_ is reused, so the pointer given out holds only until the next call.
  row_.Set(&batch_, next_++, table_);
  *row = &row_;
  return kZdbOk;
}

}  // namespace postgres
}  // namespace engine

/*
 * Walks a cursor's rows through a chain of at most two statements that Start chooses from the
 * request. Open binds the key and the position to each statement, and Next steps it, moving to the
 * second statement when the first is done. Callers must call Start before Next. Each returned row
 * is the run itself, read through the Row members while the current statement sits on that row.
 * Stop resets the statement, which the destructor and every new Start also do.
 */
#include "engine/sqlite/sqlite_run.h"

#include "engine/sqlite/sqlite_backend.h"
#include "engine/sqlite/sqlite_catalogue.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {

void SqliteRun::Stop() {
  // Resetting ends the statement's read. A shared LIMIT 1 statement from the backend can then
  // serve another cursor.
  if (current_) sqlite3_reset(current_);
  current_ = nullptr;
  chain_length_ = chain_next_ = 0;
}

WORD SqliteRun::Start(const RunRequest& request) {
  Stop();
  table_ = request.table;
  index_ = request.index;
  // key_field_ stays -1 for position order (index 0). In that case no key is ever bound, and only
  // the position is.
  key_field_ = index_ == 0 ? -1 : table_->KeyFieldOf(index_);
  single_ = request.single;
  from_ = request.start == RunStart::kFrom;
  any_row_ = false;
  position_ = request.position;
  if (request.key) {
    key_ = *request.key;
  } else {
    key_ = StoredValue();
  }
  // Records with the same key come first, in position order; a unique key has none.
  const bool equal_keys = key_field_ >= 0 && !table_->IsUniqueKey(static_cast<DWORD>(key_field_));
  // Example: kAfter on a non-unique index gives the chain [kNextEqual, kNextAfter]. The first is
  // opened now with chain_next_ at 1. When it returns SQLITE_DONE, Next opens kNextAfter. On a
  // unique index, or in position order, the chain is kNextAfter alone.
  switch (request.start) {
    case RunStart::kFirst:
      chain_[chain_length_++] = CursorQuery::kFirst;
      break;
    case RunStart::kLast:
      chain_[chain_length_++] = CursorQuery::kLast;
      break;
    case RunStart::kAfter:
      if (equal_keys) chain_[chain_length_++] = CursorQuery::kNextEqual;
      chain_[chain_length_++] = CursorQuery::kNextAfter;
      break;
    case RunStart::kBefore:
      if (equal_keys) chain_[chain_length_++] = CursorQuery::kPrevEqual;
      chain_[chain_length_++] = CursorQuery::kPrevBefore;
      break;
    case RunStart::kFrom:
      // A run that goes on past the records with the key is one statement from the key onwards.
      chain_[chain_length_++] = single_ ? CursorQuery::kFind : CursorQuery::kFindOn;
      break;
    case RunStart::kAt:
      chain_[chain_length_++] = CursorQuery::kAt;
      break;
  }
  return Open(chain_[chain_next_++]);
}

WORD SqliteRun::Open(CursorQuery query) {
  WORD status = kZdbOk;
  sqlite3_stmt* statement = nullptr;
  if (single_) {
    statement = backend_->CursorStatement(*table_, index_, query, &status);
  } else {
    // An open-ended run prepares its own statement once per (table, index, query) and keeps it for
    // the life of the run object. Later Starts reuse it.
    Statement& slot = own_[std::make_tuple(table_->number, index_, static_cast<int>(query))];
    if (!slot.get()) {
      int rc = Prepare(backend_->db(), CursorQuerySql(*table_, key_field_, query, true), &slot);
      if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
    }
    statement = slot.get();
  }
  if (!statement) return status;
  // ?1 is the key, ?2 the position (queries.h); a query ignores what it does not name.
  if (key_field_ >= 0 && query != CursorQuery::kFirst && query != CursorQuery::kLast && query != CursorQuery::kAt) {
    BindValue(statement, 1, key_.view(), true);
  }
  // The position is bound for queries that go by position: kAt, the equal-key steps, and
  // next/previous in position order, where no key exists.
  if (query == CursorQuery::kAt || query == CursorQuery::kNextEqual || query == CursorQuery::kPrevEqual ||
      (key_field_ < 0 && (query == CursorQuery::kNextAfter || query == CursorQuery::kPrevBefore))) {
    sqlite3_bind_int64(statement, 2, position_);
  }
  current_ = statement;
  return kZdbOk;
}

WORD SqliteRun::Next(const Row** row) {
  while (current_) {
    int rc = sqlite3_step(current_);
    if (rc == SQLITE_ROW) {
      // Only an open-ended find's first row is checked here. It is the first row at or after the
      // key, so a different key means no record has it.
      if (from_ && !single_ && !any_row_ && !HasKeySought()) {
        Stop();
        return kZdbEndOfTable;  // no record has the key sought
      }
      any_row_ = true;
      *row = this;
      return kZdbOk;
    }
    // A statement that ends, or fails, is reset at once, so it does not keep its read open.
    sqlite3_reset(current_);
    current_ = nullptr;
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
    if (from_ && !any_row_) return kZdbEndOfTable;  // no record has the key sought
    // When there is no further query in the chain, current_ stays null and the loop ends with
    // kZdbEndOfTable.
    if (chain_next_ < chain_length_) {
      WORD status = Open(chain_[chain_next_++]);
      if (status != kZdbOk) return status;
    }
  }
  return kZdbEndOfTable;
}

bool SqliteRun::HasKeySought() const {
  StoredValue first;
  first.Assign(Key(static_cast<DWORD>(key_field_)));
  return first == key_;
}

// Column 0 is the position, and field K is column K+1.
std::int64_t SqliteRun::Position() const { return sqlite3_column_int64(current_, 0); }

// Converts the cell to the field's declared type. Key, in contrast, keeps the storage class. Text
// is read before the byte count, so the count is that of the converted text.
ValueView SqliteRun::Field(DWORD field, BYTE type) const {
  // See SqliteColumnView: one column look-up, then the value's own readers.
  sqlite3_value* cell = sqlite3_column_value(current_, static_cast<int>(field) + 1);
  ValueView value;
  switch (type) {
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      value.kind = ValueKind::kInteger;
      value.integer = sqlite3_value_int64(cell);
      return value;
    case kZdbTypeFloat:
      value.kind = ValueKind::kReal;
      value.real = sqlite3_value_double(cell);
      return value;
    case kZdbTypeText0:
    case kZdbTypeText:
      value.kind = ValueKind::kText;
      value.data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
      break;
    default:
      value.kind = ValueKind::kBytes;
      value.data = static_cast<const char*>(sqlite3_value_blob(cell));
      break;
  }
  // A NULL cell, or an empty blob, gives a null pointer, so its size is set to 0.
  value.size = value.data ? static_cast<size_t>(sqlite3_value_bytes(cell)) : 0;
  return value;
}

ValueView SqliteRun::Key(DWORD field) const { return SqliteColumnView(current_, static_cast<int>(field) + 1); }

// values must hold one entry per field of the table. Entries are reused, and only the members that
// each value's kind uses are written.
void SqliteRun::StoredFields(ValueView* values) const {
  const int columns = static_cast<int>(table_->fields.size());
  for (int column = 1; column <= columns; ++column) ReadSqliteColumn(current_, column, &values[column - 1]);
}

}  // namespace engine

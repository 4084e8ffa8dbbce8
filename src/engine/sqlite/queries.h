// The SQL text of every statement that reads or writes a store table.
//
// Record positions come from AUTOINCREMENT, so a deleted record's position is never given again.
// Cursor queries return the record position followed by every field column (`pos, f0, f1, ...`).
// Parameter ?1 is a key value, ?2 a record position. Stepping uses two queries per direction (same
// key and a larger/smaller position, else a larger/smaller key): SQLite seeks both on the index,
// where one row-value comparison would scan all records with equal keys. A find that a cursor may
// step on from is one query from the key onwards, so that stepping past the last record with the
// key is the statement's next row.
#ifndef TAVOBJ_ENGINE_SQLITE_QUERIES_H_
#define TAVOBJ_ENGINE_SQLITE_QUERIES_H_

#include <string>

#include "engine/catalogue.h"
#include "engine/sqlite/sqlite_catalogue.h"

namespace engine {

enum class CursorQuery {
  kFirst,       // first record in index order
  kLast,        // last record in index order
  kNextEqual,   // key = ?1 AND pos > ?2, lowest position
  kNextAfter,   // key > ?1 (position order: pos > ?2), first in index order
  kPrevEqual,   // key = ?1 AND pos < ?2, highest position
  kPrevBefore,  // key < ?1 (position order: pos < ?2), last in index order
  kFind,        // key = ?1, lowest position
  kAt,          // pos = ?2
  kFindOn,      // key >= ?1, first in index order: a find that may walk on past the key
};
constexpr int kCursorQueryCount = 9;

// The query on `table` in the order of the index keyed on `key_field`, or in position order when
// key_field is -1 (kNextEqual, kPrevEqual and kFind need a key field); empty when the query needs
// a key field. The query returns its first record only (LIMIT 1), or, `open_ended`, every record
// from there on in that order, for a cursor that keeps stepping it (a stream).
std::string CursorQuerySql(const TableDef& table, int key_field, CursorQuery query, bool open_ended = false);

enum class TableQuery {
  kInsert,  // ?1..?n the fields; the new position is sqlite3_last_insert_rowid
  kUpdate,          // ?1..?n the fields, ?(n+1) the position
  kUpdateNonKeys,   // as kUpdate, setting only the fields that are no index key; empty when all are
  kDelete,          // ?1 the position
  kCount,           // count of records
};
constexpr int kTableQueryCount = 5;

std::string TableQuerySql(const TableDef& table, TableQuery query);

// CREATE TABLE / CREATE INDEX for a table and the index keyed on one of its fields.
std::string CreateTableSql(const TableDef& table);
std::string CreateIndexSql(const TableDef& table, DWORD field, const IndexDef& index);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_QUERIES_H_

// The SQL text of the PostgreSQL backend.
//
// A store is one schema. It holds the catalogue tables zel_store, zel_tables, zel_fields and
// zel_indexes, and store table N as zt_N: the record position `pos` (an identity column, so a
// deleted record's position is never given again) and one column fK per field K. Integer and
// boolean fields are bigint, floats real, everything else bytea: texts too, so that any 8-bit text
// is kept byte for byte and text keys order by their bytes. Index N is zx_N on its key field:
// UNIQUE (fK) for key class 1, (fK, pos) for class 2, so that records with equal keys follow each
// other in position order and a cursor's place (key, position) is one point of the index.
//
// Names in the text are the schema's (checked, and quoted) and names built from numbers; every
// value is a parameter ($1, $2, ...).
#ifndef TAVOBJ_ENGINE_POSTGRES_PG_SQL_H_
#define TAVOBJ_ENGINE_POSTGRES_PG_SQL_H_

#include <string>

#include "engine/catalogue.h"

namespace engine {
namespace postgres {

// `name` as an SQL identifier in double quotes (inner quotes doubled).
std::string QuoteIdentifier(const std::string& name);

// The catalogue tables of a new store (several statements, no parameters).
std::string CreateCatalogueSql(const std::string& schema);
// Writes the store's marks: $1 'format', $2 the format mark, $3 'version', $4 the catalogue version.
std::string InsertStoreMarksSql(const std::string& schema);
// One value of zel_store: $1 the key.
std::string StoreValueSql(const std::string& schema);
// Sets one value of zel_store: $1 the key, $2 the value.
std::string SetStoreValueSql(const std::string& schema);

// The catalogue's rows (binary results): indexes (number, key_class, key_type) by number; tables
// (number, name, display_name) in the order defined; fields (table_number, field_number, name,
// display_name, type, size, index_number, flags) by table and field.
std::string ReadIndexesSql(const std::string& schema);
std::string ReadTablesSql(const std::string& schema);
std::string ReadFieldsSql(const std::string& schema);
// Catalogue rows of a new table: $1.. as the columns listed.
std::string InsertIndexSql(const std::string& schema);  // number, key_class, key_type
std::string InsertTableSql(const std::string& schema);  // number, name, display_name (next_id 1)
std::string InsertFieldSql(const std::string& schema);  // table_number .. flags
std::string CreateTableSql(const std::string& schema, const TableDef& table);
std::string CreateIndexSql(const std::string& schema, const TableDef& table, DWORD field, const IndexDef& index);

// How the named schema stands ($1 the schema name): whether it exists, how many objects it holds,
// and whether it has the table zel_store.
std::string ProbeSchemaSql();
std::string CreateSchemaSql(const std::string& schema);

// The queries of a cursor's run of rows: the rows from a place in the order of an index (or of
// position), at most a given number. Each returns `pos, f0, f1, ...`.
enum class RunQuery {
  kFirst,   // from the first row
  kLast,    // from the last row, backwards
  kAfter,   // the rows after a place
  kBefore,  // the rows before a place, backwards
  kFrom,    // the rows from the first with a key on (a find)
  kAt,      // the row at a position
};
// The order a run follows: the key field of its index (-1: position order) and whether the key is
// unique (then the key alone is the place).
struct RunOrder {
  int key_field = -1;
  bool unique = false;
};
// The parameters of a run query, in this order: the key (when UsesKey), the position (when
// UsesPosition), the row limit (when UsesLimit).
bool UsesKey(RunOrder order, RunQuery query);
bool UsesPosition(RunOrder order, RunQuery query);
bool UsesLimit(RunQuery query);
std::string RunQuerySql(const std::string& schema, const TableDef& table, RunOrder order, RunQuery query);

// Writes (the backend moves the table's identifier counter past an identifier written).
// Insert: $1..$n the fields; returns the new pos, no row when a unique key would be repeated.
std::string InsertRowSql(const std::string& schema, const TableDef& table);
// Update: $1..$n the fields, $(n+1) the position; returns the pos, no row when the record is gone
// or a unique key would be repeated.
std::string UpdateRowSql(const std::string& schema, const TableDef& table);
// The same for a record whose keys stay as they are: sets only the fields that are no index key
// (the keys' parameters go unused); no row when the record is gone. Empty when every field is a key.
std::string UpdateNonKeysRowSql(const std::string& schema, const TableDef& table);
std::string RowExistsSql(const std::string& schema, const TableDef& table);  // $1 the position
std::string DeleteRowSql(const std::string& schema, const TableDef& table);  // $1 the position
std::string CountRowsSql(const std::string& schema, const TableDef& table);
// The identifier counter of a table ($1 the table number): take a block of at most $2 identifiers
// (returns the first and the counter after the block; no row when the counter has run out), give
// back the end of a block ($2 the counter to put back while it still stands at $3, the block's
// end), raise it to $2 when it stands below, read it, set it ($2 the next identifier).
std::string TakeIdsSql(const std::string& schema);
std::string GiveBackIdsSql(const std::string& schema);
std::string RaiseIdCounterSql(const std::string& schema);
std::string ReadIdCounterSql(const std::string& schema);
std::string SetIdCounterSql(const std::string& schema);
// The lowest identifier from 1 that no record of the table holds in its identifier field.
std::string LowestFreeIdSql(const std::string& schema, const TableDef& table);

// Validation ($1 the schema, $2 the table): the table's columns as (name, type name, not null);
// and for $3 an index name: (unique, valid and plain, its columns joined by ',').
std::string TableColumnsSql();
std::string IndexShapeSql();

// SQL names of store tables and their columns (numbers only).
std::string TableName(const std::string& schema, DWORD table_number);
std::string ColumnType(BYTE field_type);

}  // namespace postgres
}  // namespace engine

#endif  // TAVOBJ_ENGINE_POSTGRES_PG_SQL_H_

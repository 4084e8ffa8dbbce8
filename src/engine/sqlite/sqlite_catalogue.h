// The catalogue of a store file: its SQL names, creating it, reading it for Catalogue::Load, and
// adding a table to it.
//
// Store table N is the SQL table zt_N with the record position as its INTEGER PRIMARY KEY `pos` and
// one column fK per field K; index N is the SQL index zx_N on its key field's column (UNIQUE for
// key class 1). The file carries kStoreApplicationId as its application id.
#ifndef TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_
#define TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_

#include <sqlite3.h>

#include <string>

#include "engine/catalogue.h"
#include "engine/table_entry.h"
#include "engine/value.h"

namespace engine {

// SQL names and declarations of store tables.
std::string SqlTableName(DWORD table_number);
std::string SqlIndexName(DWORD index_number);
std::string SqlColumnName(DWORD field_number);
const char* SqlColumnType(BYTE field_type);

// Writes the catalogue tables and marks the file as a store. Runs inside the caller's transaction.
int CreateCatalogue(sqlite3* db);

// A column of the current row as it is stored (its storage class kept), pointing into the
// statement: valid until the statement steps or resets. Written into *view, which a reader of
// whole rows keeps from row to row: only the members that the value's kind uses are written.
inline void ReadSqliteColumn(sqlite3_stmt* statement, int column, ValueView* view) {
  // One column look-up, then the value's own readers: the store's connection is used by one
  // thread at a time (it is opened without a mutex), which is all that they ask.
  sqlite3_value* cell = sqlite3_column_value(statement, column);
  switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
      view->kind = ValueKind::kInteger;
      view->integer = sqlite3_value_int64(cell);
      return;
    case SQLITE_FLOAT:
      view->kind = ValueKind::kReal;
      view->real = sqlite3_value_double(cell);
      return;
    case SQLITE_TEXT:
      view->kind = ValueKind::kText;
      view->data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
      view->size = static_cast<size_t>(sqlite3_value_bytes(cell));
      return;
    case SQLITE_BLOB:
      view->kind = ValueKind::kBytes;
      view->data = static_cast<const char*>(sqlite3_value_blob(cell));
      view->size = static_cast<size_t>(sqlite3_value_bytes(cell));
      return;
    default:
      *view = ValueView();
      return;
  }
}

inline ValueView SqliteColumnView(sqlite3_stmt* statement, int column) {
  ValueView view;
  ReadSqliteColumn(statement, column, &view);
  return view;
}

// Reads the catalogue tables cell by cell. kZdbOk, kZdbDamaged when a catalogue table is
// missing, or the status of an SQLite failure.
WORD ReadSqliteCatalogue(sqlite3* db, CatalogueRows* rows);

// Writes a checked table entry: the catalogue rows, the SQL table and its indexes. Runs inside
// the caller's transaction.
WORD WriteTableEntry(sqlite3* db, const ParsedTableEntry& parsed);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_

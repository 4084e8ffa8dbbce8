#include "engine/sqlite/sqlite_catalogue.h"

#include <string>
#include <vector>

#include "engine/sql.h"
#include "tavobj/engine/status.h"

namespace engine {

namespace {

// Every row of `sql`, each cell as stored.
WORD ReadRows(sqlite3* db, const char* sql, std::vector<std::vector<StoredValue>>* rows) {
  Statement statement;
  int rc = Prepare(db, sql, &statement);
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  const int columns = sqlite3_column_count(statement.get());
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<StoredValue> row(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) row[column].Assign(SqliteColumnView(statement.get(), column));
    rows->push_back(std::move(row));
  }
  return rc == SQLITE_DONE ? kZdbOk : StatusFromSqlite(rc);
}

}  // namespace

ValueView SqliteColumnView(sqlite3_stmt* statement, int column) {
  ValueView view;
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      view.kind = ValueKind::kInteger;
      view.integer = sqlite3_column_int64(statement, column);
      break;
    case SQLITE_FLOAT:
      view.kind = ValueKind::kReal;
      view.real = sqlite3_column_double(statement, column);
      break;
    case SQLITE_TEXT:
      view.kind = ValueKind::kText;
      view.data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      view.size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
      break;
    case SQLITE_BLOB:
      view.kind = ValueKind::kBytes;
      view.data = static_cast<const char*>(sqlite3_column_blob(statement, column));
      view.size = static_cast<size_t>(sqlite3_column_bytes(statement, column));
      break;
    default:
      break;
  }
  return view;
}

WORD ReadSqliteCatalogue(sqlite3* db, CatalogueRows* rows) {
  *rows = CatalogueRows();
  std::vector<std::vector<StoredValue>> versions;
  WORD status = ReadRows(db, "SELECT value FROM zel_store WHERE key = 'version'", &versions);
  for (auto& row : versions) rows->versions.push_back(std::move(row[0]));
  if (status == kZdbOk) {
    status = ReadRows(db, "SELECT number, key_class, key_type FROM zel_indexes ORDER BY number", &rows->indexes);
  }
  if (status == kZdbOk) {
    status = ReadRows(db, "SELECT number, name, display_name FROM zel_tables ORDER BY seq", &rows->tables);
  }
  if (status == kZdbOk) {
    status = ReadRows(db,
                      "SELECT table_number, field_number, name, display_name, type, size, index_number, flags "
                      "FROM zel_fields ORDER BY table_number, field_number",
                      &rows->fields);
  }
  return status;
}

}  // namespace engine

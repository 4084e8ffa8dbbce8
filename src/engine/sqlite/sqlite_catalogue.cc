/*
 * Creates, reads and extends the catalogue tables of a store file, and names the SQL tables,
 * indexes and columns that hold its records. ReadSqliteCatalogue reads the version, the indexes,
 * the tables and the fields in that order and stops at the first failure. WriteTableEntry adds the
 * index rows, the table row and the field rows, then creates the SQL table and one SQL index per
 * key field, also stopping at the first failure. Both work on the caller's connection, and writes
 * run inside the caller's transaction.
 */
#include "engine/sqlite/sqlite_catalogue.h"

#include <string>
#include <vector>

#include "engine/sqlite/queries.h"
#include "engine/sqlite/sql.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {

namespace {

// Every row of `sql`, each cell as stored.
WORD ReadRows(sqlite3* db, const char* sql, std::vector<std::vector<StoredValue>>* rows) {
  // Rows are appended to *rows and are not cleared. Rows read before a failed step stay there.
  Statement statement;
  int rc = Prepare(db, sql, &statement);
  // A failed prepare reported as SQLITE_ERROR becomes kZdbDamaged, the status the header gives for
  // a missing catalogue table. Any other code is mapped as it is.
  if (rc != SQLITE_OK) return rc == SQLITE_ERROR ? kZdbDamaged : StatusFromSqlite(rc);
  const int columns = sqlite3_column_count(statement.get());
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<StoredValue> row(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) row[column].Assign(SqliteColumnView(statement.get(), column));
    rows->push_back(std::move(row));
  }
  return rc == SQLITE_DONE ? kZdbOk : StatusFromSqlite(rc);
}

int BindText(sqlite3_stmt* statement, int parameter, const std::string& text) {
  return sqlite3_bind_text(statement, parameter, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

WORD ReadSqliteCatalogue(sqlite3* db, CatalogueRows* rows) {
  *rows = CatalogueRows();
  std::vector<std::vector<StoredValue>> versions;
  WORD status = ReadRows(db, "SELECT value FROM zel_store WHERE key = 'version'", &versions);
  // Rows are moved out even when the read failed. The key is the primary key of zel_store, so
  // there is at most one version row, and none when it is missing.
  for (auto& row : versions) rows->versions.push_back(std::move(row[0]));
  if (status == kZdbOk) {
    status = ReadRows(db, "SELECT number, key_class, key_type FROM zel_indexes ORDER BY number", &rows->indexes);
  }
  if (status == kZdbOk) {
    // seq is never supplied on insert, so SQLite assigns it. Ordering by seq returns the tables in
    // the order they were added, not by table number.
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

// Returns an SQLite result code, not a store status, and stops at the first failing statement. The
// format and version rows are what a later ReadSqliteCatalogue finds as the version.
int CreateCatalogue(sqlite3* db) {
  static const char kSql[] =
      "CREATE TABLE zel_store(key TEXT PRIMARY KEY NOT NULL, value);"
      "INSERT INTO zel_store VALUES('format', 'record store'), ('version', 1);"
      "CREATE TABLE zel_tables(seq INTEGER PRIMARY KEY, number INTEGER NOT NULL UNIQUE,"
      " name TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL, next_id INTEGER NOT NULL);"
      "CREATE TABLE zel_fields(table_number INTEGER NOT NULL, field_number INTEGER NOT NULL,"
      " name TEXT NOT NULL, display_name TEXT NOT NULL, type INTEGER NOT NULL, size INTEGER NOT NULL,"
      " index_number INTEGER NOT NULL, flags INTEGER NOT NULL,"
      " PRIMARY KEY(table_number, field_number)) WITHOUT ROWID;"
      "CREATE TABLE zel_indexes(number INTEGER PRIMARY KEY, key_class INTEGER NOT NULL,"
      " key_type INTEGER NOT NULL);";
  int rc = Exec(db, kSql);
  if (rc != SQLITE_OK) return rc;
  // The application id is what ProbeStoreFile later reads at offset 68 of the header to recognise
  // a store.
  std::string pragma = "PRAGMA application_id = " + std::to_string(kStoreApplicationId);
  return Exec(db, pragma.c_str());
}

std::string SqlTableName(DWORD table_number) { return "zt_" + std::to_string(table_number); }

std::string SqlIndexName(DWORD index_number) { return "zx_" + std::to_string(index_number); }

std::string SqlColumnName(DWORD field_number) { return "f" + std::to_string(field_number); }

// The declared type gives each column its SQLite affinity. Every field type not listed here,
// including unknown ones, is declared BLOB.
const char* SqlColumnType(BYTE field_type) {
  switch (field_type) {
    case kZdbTypeText0:
    case kZdbTypeText:
      return "TEXT";
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      return "INTEGER";
    case kZdbTypeFloat:
      return "REAL";
    default:
      return "BLOB";
  }
}

// The one Statement is re-prepared for each insert. The field loop and the index loop test rc
// before each step, so after a failure nothing more is written, and the caller's transaction is
// left to undo the rows already inserted.
WORD WriteTableEntry(sqlite3* db, const ParsedTableEntry& parsed) {
  const TableDef& table = parsed.table;
  Statement statement;
  int rc = Prepare(db, "INSERT INTO zel_indexes(number, key_class, key_type) VALUES(?1, ?2, ?3)", &statement);
  for (const IndexDef& index : parsed.new_indexes) {
    if (rc != SQLITE_OK) break;
    // A statement must be reset after a step before it can run again with new bindings.
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, index.number);
    sqlite3_bind_int64(statement.get(), 2, index.key_class);
    sqlite3_bind_int64(statement.get(), 3, index.key_type);
    // sqlite3_errcode gives the connection's code for the failed step, which feeds the constraint
    // check below.
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) {
    // next_id starts at 1 for every new table.
    rc = Prepare(db, "INSERT INTO zel_tables(number, name, display_name, next_id) VALUES(?1, ?2, ?3, 1)", &statement);
  }
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(statement.get(), 1, table.number);
    BindText(statement.get(), 2, table.name);
    BindText(statement.get(), 3, table.display_name);
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) {
    rc = Prepare(db,
                 "INSERT INTO zel_fields(table_number, field_number, name, display_name, type, size, index_number,"
                 " flags) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                 &statement);
  }
  // The field number written is the field's place in table.fields, counted from 0. It is the K of
  // the column name fK.
  for (DWORD number = 0; rc == SQLITE_OK && number < table.fields.size(); ++number) {
    const FieldDef& field = table.fields[number];
    sqlite3_reset(statement.get());
    sqlite3_bind_int64(statement.get(), 1, table.number);
    sqlite3_bind_int64(statement.get(), 2, number);
    BindText(statement.get(), 3, field.name);
    BindText(statement.get(), 4, field.display_name);
    sqlite3_bind_int64(statement.get(), 5, field.type);
    sqlite3_bind_int64(statement.get(), 6, field.size);
    sqlite3_bind_int64(statement.get(), 7, field.index);
    sqlite3_bind_int64(statement.get(), 8, field.flags);
    rc = sqlite3_step(statement.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  if (rc == SQLITE_OK) rc = Exec(db, CreateTableSql(table).c_str());
  for (DWORD field : table.key_fields) {
    if (rc != SQLITE_OK) break;
    rc = Exec(db, CreateIndexSql(table, field, parsed.indexes.at(table.fields[field].index)).c_str());
  }
  // The mask takes extended codes too. For example, SQLITE_CONSTRAINT_UNIQUE on a table number or
  // name already in zel_tables counts as the table existing. So does a duplicate index number in
  // zel_indexes.
  if ((rc & 0xFF) == SQLITE_CONSTRAINT) return kZdbTableExists;
  return StatusFromSqlite(rc);
}

}  // namespace engine

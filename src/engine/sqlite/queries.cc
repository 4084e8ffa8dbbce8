/*
 * Builds the SQL text for one store table from its TableDef: the table is named by its number,
 * each column by its field index, and `pos` is the integer primary key. Cursor queries are the
 * select list, then the WHERE/ORDER BY clauses for the query, then LIMIT 1 unless open-ended.
 * Write statements number every field's parameter as its index + 1, so that one binding of all
 * fields serves insert and both updates. The table and index made by the two CREATE functions are
 * the layout SqliteBackend::TableMatches checks: `pos` first with pk set, the columns in field
 * order, one column per index.
 */
#include "engine/sqlite/queries.h"

#include "tavobj/engine/schema_types.h"

namespace engine {

namespace {

std::string SelectColumns(const TableDef& table) {
  std::string sql = "SELECT pos";
  for (DWORD field = 0; field < table.fields.size(); ++field) sql += ", " + SqlColumnName(field);
  return sql + " FROM " + SqlTableName(table.number);
}

}  // namespace

namespace {

// The query's WHERE and ORDER BY clauses, without a LIMIT.
std::string CursorQueryClauses(int key_field, CursorQuery query) {
  // In position order only kFirst, kLast, kNextAfter, kPrevBefore and kAt exist; kNextEqual,
  // kPrevEqual, kFind and kFindOn fall to the default and give empty text.
  if (key_field < 0) {
    switch (query) {
      case CursorQuery::kFirst:
        return " ORDER BY pos";
      case CursorQuery::kLast:
        return " ORDER BY pos DESC";
      case CursorQuery::kNextAfter:
        return " WHERE pos > ?2 ORDER BY pos";
      case CursorQuery::kPrevBefore:
        return " WHERE pos < ?2 ORDER BY pos DESC";
      case CursorQuery::kAt:
        return " WHERE pos = ?2";
      default:
        return std::string();
    }
  }
  // Every key order breaks ties by `pos`, so records with equal keys come in position order, which
  // kNextEqual and kPrevEqual step through.
  const std::string key = SqlColumnName(static_cast<DWORD>(key_field));
  switch (query) {
    case CursorQuery::kFirst:
      return " ORDER BY " + key + ", pos";
    case CursorQuery::kLast:
      return " ORDER BY " + key + " DESC, pos DESC";
    case CursorQuery::kNextEqual:
      return " WHERE " + key + " = ?1 AND pos > ?2 ORDER BY pos";
    case CursorQuery::kNextAfter:
      return " WHERE " + key + " > ?1 ORDER BY " + key + ", pos";
    case CursorQuery::kPrevEqual:
      return " WHERE " + key + " = ?1 AND pos < ?2 ORDER BY pos DESC";
    case CursorQuery::kPrevBefore:
      return " WHERE " + key + " < ?1 ORDER BY " + key + " DESC, pos DESC";
    case CursorQuery::kFind:
      return " WHERE " + key + " = ?1 ORDER BY pos";
    case CursorQuery::kAt:
      // kAt ignores the key and binds only the position.
      return " WHERE pos = ?2";
    case CursorQuery::kFindOn:
      return " WHERE " + key + " >= ?1 ORDER BY " + key + ", pos";
  }
  // Reached only for a value outside the enum.
  return std::string();
}

}  // namespace

std::string CursorQuerySql(const TableDef& table, int key_field, CursorQuery query, bool open_ended) {
  std::string clauses = CursorQueryClauses(key_field, query);
  if (clauses.empty()) return clauses;
  // kAt matches at most one row through the primary key, so it needs no LIMIT.
  const bool single = open_ended == false && query != CursorQuery::kAt;
  return SelectColumns(table) + clauses + (single ? " LIMIT 1" : "");
}

std::string TableQuerySql(const TableDef& table, TableQuery query) {
  const std::string name = SqlTableName(table.number);
  const DWORD count = static_cast<DWORD>(table.fields.size());
  std::string sql;
  switch (query) {
    case TableQuery::kInsert: {
      sql = "INSERT INTO " + name + " (";
      std::string values;
      for (DWORD field = 0; field < count; ++field) {
        sql += (field ? ", " : "") + SqlColumnName(field);
        // Three fields give "(c0, c1, c2) VALUES (?1, ?2, ?3)", with c standing for each column's
        // name.
        values += (field ? ", ?" : "?") + std::to_string(field + 1);
      }
      return sql + ") VALUES (" + values + ")";
    }
    case TableQuery::kUpdate:
    case TableQuery::kUpdateNonKeys: {
      // Parameters keep their numbers in both forms, so that one binding of every field serves.
      std::string assignments;
      for (DWORD field = 0; field < count; ++field) {
        // With three fields and field 1 a key: "c0 = ?1, c2 = ?3 WHERE pos = ?4"; ?2 goes unused,
        // yet binding it is harmless.
        if (query == TableQuery::kUpdateNonKeys && table.KeySlotOf(field) >= 0) continue;
        assignments += (assignments.empty() ? "" : ", ") + SqlColumnName(field) + " = ?" + std::to_string(field + 1);
      }
      // Every field a key leaves nothing to set; SqliteBackend::Update asks for this form only
      // when some field is no key.
      if (assignments.empty()) return assignments;
      return "UPDATE " + name + " SET " + assignments + " WHERE pos = ?" + std::to_string(count + 1);
    }
    case TableQuery::kDelete:
      return "DELETE FROM " + name + " WHERE pos = ?1";
    case TableQuery::kCount:
      return "SELECT count(*) FROM " + name;
  }
  return sql;
}

std::string CreateTableSql(const TableDef& table) {
  std::string sql = "CREATE TABLE " + SqlTableName(table.number) + " (pos INTEGER PRIMARY KEY AUTOINCREMENT";
  for (DWORD field = 0; field < table.fields.size(); ++field) {
    // Every field column is NOT NULL, so a NULL value fails its insert or update with a constraint
    // error.
    sql += ", " + SqlColumnName(field) + " " + SqlColumnType(table.fields[field].type) + " NOT NULL";
  }
  return sql + ")";
}

std::string CreateIndexSql(const TableDef& table, DWORD field, const IndexDef& index) {
  // Each index covers one column; its UNIQUE flag follows the index's key class.
  return std::string(index.key_class == kZdbKeyUnique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
         SqlIndexName(index.number) + " ON " + SqlTableName(table.number) + " (" + SqlColumnName(field) + ")";
}

}  // namespace engine

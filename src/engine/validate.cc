// Store::Validate: the file's integrity and the catalogue against the SQL schema.
#include <string>

#include "engine/store.h"
#include "tavobj/engine/status.h"

namespace engine {

namespace {

// The rows of a PRAGMA or query, each as its columns' text.
bool QueryRows(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  Statement statement;
  if (Prepare(db, sql, &statement) != SQLITE_OK) return false;
  rows->clear();
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
      const unsigned char* text = sqlite3_column_text(statement.get(), column);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows->push_back(std::move(row));
  }
  return rc == SQLITE_DONE;
}

// The SQL table of `table` has `pos` and one column per field, and each key field its index.
bool TableMatches(sqlite3* db, const TableDef& table, const std::map<DWORD, IndexDef>& indexes) {
  const std::string name = SqlTableName(table.number);
  std::vector<std::vector<std::string>> rows;
  // table_info rows: cid, name, type, notnull, dflt_value, pk
  if (!QueryRows(db, "PRAGMA table_info(" + name + ")", &rows) || rows.size() != table.fields.size() + 1) return false;
  if (rows[0][1] != "pos" || rows[0][5] != "1") return false;
  for (DWORD field = 0; field < table.fields.size(); ++field) {
    const auto& row = rows[field + 1];
    if (row[1] != SqlColumnName(field) || row[2] != SqlColumnType(table.fields[field].type)) return false;
  }
  for (DWORD field : table.key_fields) {
    const IndexDef& index = indexes.at(table.fields[field].index);
    const std::string index_name = SqlIndexName(index.number);
    // index_list rows: seq, name, unique, origin, partial
    if (!QueryRows(db, "PRAGMA index_list(" + name + ")", &rows)) return false;
    bool found = false;
    for (const auto& row : rows) {
      if (row[1] == index_name) found = row[2] == (index.key_class == 1 ? "1" : "0");
    }
    if (!found) return false;
    // index_info rows: seqno, cid, name
    if (!QueryRows(db, "PRAGMA index_info(" + index_name + ")", &rows) || rows.size() != 1 ||
        rows[0][2] != SqlColumnName(field)) {
      return false;
    }
  }
  return true;
}

}  // namespace

WORD Store::Validate() {
  if (!db_) return kZdbInvalidHandle;
  std::vector<std::vector<std::string>> rows;
  if (!QueryRows(db_, "PRAGMA quick_check", &rows)) return kZdbDamaged;
  if (rows.size() != 1 || rows[0].empty() || rows[0][0] != "ok") return kZdbDamaged;
  WORD status = LoadCatalogue();
  if (status != kZdbOk) return status == kZdbBusy ? status : kZdbDamaged;
  for (const auto& table : catalogue_.tables()) {
    if (!TableMatches(db_, *table, catalogue_.indexes())) return kZdbDamaged;
  }
  return kZdbOk;
}

}  // namespace engine

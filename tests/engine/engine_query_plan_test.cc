// Every statement that moves a cursor or writes a record seeks on an index: none scans a table or
// sorts through a temporary b-tree (checked with EXPLAIN QUERY PLAN on a real store).
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/catalogue.h"
#include "engine/sqlite/queries.h"
#include "engine/sqlite/sqlite_catalogue.h"
#include "support/store_tables.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> Plan(sqlite3* db, const std::string& sql) {
  std::vector<std::string> lines;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
  }
  sqlite3_finalize(statement);
  return lines;
}

TEST(EngineQueryPlanTest, CursorQueriesUseTheirIndex) {
  test::TempDir dir;
  const std::string path = dir.File("store.tav");
  ZELDB* handle = ZDBInit(0, path.c_str(), 0, kZdbInterfaceVersion);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(test::AddSampleTables(handle), kZdbOk);
  ZDBDone(handle);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  engine::CatalogueRows rows;
  ASSERT_EQ(engine::ReadSqliteCatalogue(db, &rows), kZdbOk);
  engine::Catalogue catalogue;
  ASSERT_EQ(catalogue.Load(rows), kZdbOk);
  const engine::CursorQuery kQueries[] = {
      engine::CursorQuery::kFirst,     engine::CursorQuery::kLast,     engine::CursorQuery::kNextEqual,
      engine::CursorQuery::kNextAfter, engine::CursorQuery::kPrevEqual, engine::CursorQuery::kPrevBefore,
      engine::CursorQuery::kFind,      engine::CursorQuery::kAt,       engine::CursorQuery::kFindOn};
  int checked = 0;
  for (const auto& table : catalogue.tables()) {
    std::vector<int> orders = {-1};
    for (DWORD field : table->key_fields) orders.push_back(static_cast<int>(field));
    for (int key_field : orders) {
      const std::string index_name =
          key_field < 0 ? "INTEGER PRIMARY KEY" : "INDEX " + engine::SqlIndexName(table->fields[key_field].index);
      for (int variant = 0; variant < 2; ++variant)
      for (engine::CursorQuery query : kQueries) {
        // Single-record queries, and the open-ended ones that cursors step as streams.
        const std::string sql = engine::CursorQuerySql(*table, key_field, query, variant == 1);
        if (sql.empty()) continue;
        const bool ends = query == engine::CursorQuery::kFirst || query == engine::CursorQuery::kLast;
        std::string expected = query == engine::CursorQuery::kAt ? "INTEGER PRIMARY KEY" : index_name;
        if (ends && key_field < 0) expected = "SCAN " + engine::SqlTableName(table->number);  // rowid order
        for (const std::string& line : Plan(db, sql)) {
          SCOPED_TRACE(sql + "\n  plan: " + line);
          EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos);
          EXPECT_NE(line.find(expected), std::string::npos);
          // Only the first and last record may be found by walking the index from one end.
          if (!ends) EXPECT_EQ(line.rfind("SEARCH", 0), 0u);
          ++checked;
        }
      }
    }
    for (engine::TableQuery query : {engine::TableQuery::kUpdate, engine::TableQuery::kDelete}) {
      for (const std::string& line : Plan(db, engine::TableQuerySql(*table, query))) {
        EXPECT_NE(line.find("INTEGER PRIMARY KEY"), std::string::npos) << line;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 80);
  sqlite3_close(db);
}

}  // namespace

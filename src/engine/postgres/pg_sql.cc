/*
 * Builds the PostgreSQL backend's SQL text as plain strings. It covers the catalogue's DDL and
 * reads and writes, each store table's DDL, cursor run queries, row writes, identifier-counter
 * updates, and catalogue probes for validation. Names in the text come only from the quoted schema
 * and from numbers (zt_N, fK, zx_N, $N). The builders keep no state. RunClauses and UsesKey,
 * UsesPosition and UsesLimit must agree: the clauses number the key first, then the position, then
 * the limit, which is the order a caller binds them in when it follows the three predicates.
 */
#include "engine/postgres/pg_sql.h"

#include "tavobj/engine/schema_types.h"

namespace engine {
namespace postgres {

namespace {

// Field K is column fK, so field 2 is f2.
std::string Column(DWORD field) { return "f" + std::to_string(field); }

std::string Parameter(size_t number) { return "$" + std::to_string(number); }

// Only the schema is quoted; the catalogue table's name is appended as given.
std::string Catalogue(const std::string& schema, const char* table) { return QuoteIdentifier(schema) + "." + table; }

std::string SelectColumns(const std::string& schema, const TableDef& table) {
  std::string sql = "SELECT pos";
  // Two fields in table 3 of schema s give SELECT pos, f0, f1 FROM "s".zt_3. pos comes first,
  // which PgRow's column K+1 relies on.
  for (DWORD field = 0; field < table.fields.size(); ++field) sql += ", " + Column(field);
  return sql + " FROM " + TableName(schema, table.number);
}

// The clauses of a run query after its SELECT list.
std::string RunClauses(RunOrder order, RunQuery query) {
  const bool by_key = order.key_field >= 0;
  const std::string key = by_key ? Column(static_cast<DWORD>(order.key_field)) : "pos";
  // The place in the order: the key alone when it is unique, else the key and the position.
  const bool pair = by_key && !order.unique;
  const std::string place = pair ? "(" + key + ", pos)" : key;
  const std::string ascending = pair ? key + ", pos" : key;
  const std::string descending = pair ? key + " DESC, pos DESC" : key + " DESC";
  const std::string point = pair ? "($1, $2)" : "$1";
  // The limit follows the key and, for a pair, the position: $3 for a pair, else $2 (a unique key
  // alone, or pos alone in position order).
  const std::string limit = " LIMIT " + Parameter(pair ? 3 : 2);
  switch (query) {
    case RunQuery::kFirst:
      return " ORDER BY " + ascending + " LIMIT $1";
    case RunQuery::kLast:
      return " ORDER BY " + descending + " LIMIT $1";
    case RunQuery::kAfter:
      // For non-unique key field 2 this gives WHERE (f2, pos) > ($1, $2) ORDER BY f2, pos LIMIT
      // $3. kBefore mirrors it with < and DESC, so rows come back nearest first.
      return " WHERE " + place + " > " + point + " ORDER BY " + ascending + limit;
    case RunQuery::kBefore:
      return " WHERE " + place + " < " + point + " ORDER BY " + descending + limit;
    case RunQuery::kFrom:
      // In position order a find has no key, so no clause is returned and RunQuerySql gives empty
      // text.
      return by_key ? " WHERE " + key + " >= $1 ORDER BY " + ascending + " LIMIT $2" : std::string();
    case RunQuery::kAt:
      // No LIMIT is needed: pos is the primary key, so at most one row matches.
      return " WHERE pos = $1";
  }
  return std::string();
}

}  // namespace

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  // ab"c becomes "ab""c", so a quote inside the name cannot end the identifier early.
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string TableName(const std::string& schema, DWORD table_number) {
  return QuoteIdentifier(schema) + ".zt_" + std::to_string(table_number);
}

std::string ColumnType(BYTE field_type) {
  switch (field_type) {
    case kZdbTypeLong:
    case kZdbTypeShort:
    case kZdbTypeBool:
      // Short and boolean fields widen to bigint like long ones. Every other type, texts included,
      // falls to bytea and is kept byte for byte.
      return "bigint";
    case kZdbTypeFloat:
      return "real";
    default:
      return "bytea";
  }
}

std::string CreateCatalogueSql(const std::string& schema) {
  // The string holds several statements and no parameters, so it suits Exec, not the parameterised
  // calls, which take one statement. seq records the order tables were defined in, which
  // ReadTablesSql sorts by.
  return "CREATE TABLE " + Catalogue(schema, "zel_store") +
         " (key text PRIMARY KEY, value bigint NOT NULL);"
         "CREATE TABLE " +
         Catalogue(schema, "zel_tables") +
         " (seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, number bigint NOT NULL UNIQUE,"
         " name bytea NOT NULL UNIQUE, display_name bytea NOT NULL, next_id bigint NOT NULL);"
         "CREATE TABLE " +
         Catalogue(schema, "zel_fields") +
         " (table_number bigint NOT NULL, field_number bigint NOT NULL, name bytea NOT NULL,"
         " display_name bytea NOT NULL, type bigint NOT NULL, size bigint NOT NULL, index_number bigint NOT NULL,"
         " flags bigint NOT NULL, PRIMARY KEY (table_number, field_number));"
         "CREATE TABLE " +
         Catalogue(schema, "zel_indexes") +
         " (number bigint PRIMARY KEY, key_class bigint NOT NULL, key_type bigint NOT NULL)";
}

std::string InsertStoreMarksSql(const std::string& schema) {
  return "INSERT INTO " + Catalogue(schema, "zel_store") + " (key, value) VALUES ($1, $2), ($3, $4)";
}

std::string StoreValueSql(const std::string& schema) {
  return "SELECT value FROM " + Catalogue(schema, "zel_store") + " WHERE key = $1";
}

std::string SetStoreValueSql(const std::string& schema) {
  // ON CONFLICT on the key turns a second write of a key into an update, so this works whether or
  // not the value exists yet.
  return "INSERT INTO " + Catalogue(schema, "zel_store") +
         " (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value";
}

std::string ReadIndexesSql(const std::string& schema) {
  return "SELECT number, key_class, key_type FROM " + Catalogue(schema, "zel_indexes") + " ORDER BY number";
}

std::string ReadTablesSql(const std::string& schema) {
  return "SELECT number, name, display_name FROM " + Catalogue(schema, "zel_tables") + " ORDER BY seq";
}

std::string ReadFieldsSql(const std::string& schema) {
  return "SELECT table_number, field_number, name, display_name, type, size, index_number, flags FROM " +
         Catalogue(schema, "zel_fields") + " ORDER BY table_number, field_number";
}

std::string InsertIndexSql(const std::string& schema) {
  return "INSERT INTO " + Catalogue(schema, "zel_indexes") + " (number, key_class, key_type) VALUES ($1, $2, $3)";
}

std::string InsertTableSql(const std::string& schema) {
  return "INSERT INTO " + Catalogue(schema, "zel_tables") +
         " (number, name, display_name, next_id) VALUES ($1, $2, $3, 1)";
}

std::string InsertFieldSql(const std::string& schema) {
  return "INSERT INTO " + Catalogue(schema, "zel_fields") +
         " (table_number, field_number, name, display_name, type, size, index_number, flags)"
         " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";
}

std::string CreateTableSql(const std::string& schema, const TableDef& table) {
  // pos is an identity primary key, so the server assigns it on insert and InsertRowSql returns
  // it. Every field column is NOT NULL.
  std::string sql = "CREATE TABLE " + TableName(schema, table.number) +
                    " (pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
  for (DWORD field = 0; field < table.fields.size(); ++field) {
    sql += ", " + Column(field) + " " + ColumnType(table.fields[field].type) + " NOT NULL";
  }
  return sql + ")";
}

std::string CreateIndexSql(const std::string& schema, const TableDef& table, DWORD field, const IndexDef& index) {
  // Key class kZdbKeyUnique gets UNIQUE (fK); any other class gets (fK, pos), the order that
  // RunClauses' pair comparison walks. The index name is unqualified because PostgreSQL creates an
  // index in its table's schema.
  const bool unique = index.key_class == kZdbKeyUnique;
  return std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + "zx_" + std::to_string(index.number) +
         " ON " + TableName(schema, table.number) + " (" + Column(field) + (unique ? ")" : ", pos)");
}

std::string ProbeSchemaSql() {
  // One parameter, $1, feeds all three columns: whether the schema exists, its relations,
  // functions and types added together, and whether zel_store is an ordinary table there.
  return "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1),"
         " (SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
         "   WHERE n.nspname = $1)"
         " + (SELECT count(*) FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace"
         "   WHERE n.nspname = $1)"
         " + (SELECT count(*) FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace"
         "   WHERE n.nspname = $1),"
         " EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
         "   WHERE n.nspname = $1 AND c.relname = 'zel_store' AND c.relkind = 'r')";
}

std::string CreateSchemaSql(const std::string& schema) {
  return "CREATE SCHEMA IF NOT EXISTS " + QuoteIdentifier(schema);
}

bool UsesKey(RunOrder order, RunQuery query) {
  // Position order (key_field -1) never sends a key, and neither do kFirst, kLast or kAt.
  return order.key_field >= 0 && (query == RunQuery::kAfter || query == RunQuery::kBefore || query == RunQuery::kFrom);
}

bool UsesPosition(RunOrder order, RunQuery query) {
  if (query == RunQuery::kAt) return true;
  if (query != RunQuery::kAfter && query != RunQuery::kBefore) return false;
  // A unique key alone fixes the place, so only a non-unique key or position order needs the
  // position.
  return order.key_field < 0 || !order.unique;
}

// Every query but kAt ends in a LIMIT parameter.
bool UsesLimit(RunQuery query) { return query != RunQuery::kAt; }

std::string RunQuerySql(const std::string& schema, const TableDef& table, RunOrder order, RunQuery query) {
  std::string clauses = RunClauses(order, query);
  // Empty clauses mean the query has no form for this order (kFrom without a key). Empty text is
  // returned instead of an unlimited SELECT of the whole table.
  if (clauses.empty()) return clauses;
  return SelectColumns(schema, table) + clauses;
}

std::string InsertRowSql(const std::string& schema, const TableDef& table) {
  const size_t count = table.fields.size();
  std::string columns, values;
  for (DWORD field = 0; field < count; ++field) {
    columns += (field ? ", " : "") + Column(field);
    values += (field ? ", " : "") + Parameter(field + 1);
  }
  const std::string insert = "INSERT INTO " + TableName(schema, table.number) + " (" + columns + ") VALUES (" +
                             values + ") ON CONFLICT DO NOTHING RETURNING pos";
  return insert;
}

std::string UpdateRowSql(const std::string& schema, const TableDef& table) {
  const size_t count = table.fields.size();
  // The position comes after the n fields: with 3 fields it is $4.
  const std::string position = Parameter(count + 1);
  std::string update = "UPDATE " + TableName(schema, table.number) + " SET ";
  for (DWORD field = 0; field < count; ++field) update += (field ? ", " : "") + Column(field) + " = " + Parameter(field + 1);
  update += " WHERE pos = " + position;
  // A unique key that another record holds: no row is written (and none returned), instead of an
  // error that would end the whole transaction.
  for (DWORD field : table.key_fields) {
    if (!table.IsUniqueKey(field)) continue;
    // Each guard reuses the field's own SET parameter. For unique field 1 of 3 this gives other.f1
    // = $2 AND other.pos <> $4. The record itself is left out, so keeping its own key passes.
    update += " AND NOT EXISTS (SELECT 1 FROM " + TableName(schema, table.number) + " other WHERE other." +
              Column(field) + " = " + Parameter(field + 1) + " AND other.pos <> " + position + ")";
  }
  return update + " RETURNING pos";
}

std::string UpdateNonKeysRowSql(const std::string& schema, const TableDef& table) {
  const size_t count = table.fields.size();
  std::string assignments;
  for (DWORD field = 0; field < count; ++field) {
    // Key fields are skipped, but parameter numbers stay field+1, so the caller binds all n fields
    // and the position as $(n+1), as for UpdateRowSql.
    if (table.KeySlotOf(field) >= 0) continue;
    assignments += (assignments.empty() ? "" : ", ") + Column(field) + " = " + Parameter(field + 1);
  }
  if (assignments.empty()) return assignments;
  return "UPDATE " + TableName(schema, table.number) + " SET " + assignments + " WHERE pos = " + Parameter(count + 1) +
         " RETURNING pos";
}

std::string RowExistsSql(const std::string& schema, const TableDef& table) {
  return "SELECT 1 FROM " + TableName(schema, table.number) + " WHERE pos = $1";
}

std::string DeleteRowSql(const std::string& schema, const TableDef& table) {
  return "DELETE FROM " + TableName(schema, table.number) + " WHERE pos = $1";
}

std::string CountRowsSql(const std::string& schema, const TableDef& table) {
  return "SELECT count(*) FROM " + TableName(schema, table.number);
}

std::string TakeIdsSql(const std::string& schema) {
  const std::string tables = Catalogue(schema, "zel_tables");
  // The CTE reads the counter only while it is between 1 and 4294967294; at 4294967295 there is no
  // row and no update. next_id 10 with $2 5 returns (10, 15), the block 10..14. next_id 4294967293
  // with $2 5 returns (4294967293, 4294967295), a block of two, because LEAST caps the counter.
  return "WITH counter AS (SELECT next_id FROM " + tables +
         " WHERE number = $1 AND next_id BETWEEN 1 AND 4294967294) UPDATE " + tables +
         " t SET next_id = LEAST(counter.next_id + $2, 4294967295) FROM counter WHERE t.number = $1"
         " RETURNING counter.next_id, t.next_id";
}

std::string GiveBackIdsSql(const std::string& schema) {
  // The counter is put back only while it still stands at $3, the end of the block taken. If
  // another take has moved it since, nothing changes.
  return "UPDATE " + Catalogue(schema, "zel_tables") + " SET next_id = $2 WHERE number = $1 AND next_id = $3";
}

std::string RaiseIdCounterSql(const std::string& schema) {
  // The condition next_id < $2 lets this raise the counter but never lower it.
  return "UPDATE " + Catalogue(schema, "zel_tables") + " SET next_id = $2 WHERE number = $1 AND next_id < $2";
}

std::string ReadIdCounterSql(const std::string& schema) {
  return "SELECT next_id FROM " + Catalogue(schema, "zel_tables") + " WHERE number = $1";
}

std::string SetIdCounterSql(const std::string& schema) {
  // Unlike RaiseIdCounterSql, this sets the counter whatever it stands at.
  return "UPDATE " + Catalogue(schema, "zel_tables") + " SET next_id = $2 WHERE number = $1";
}

std::string LowestFreeIdSql(const std::string& schema, const TableDef& table) {
  const std::string name = TableName(schema, table.number);
  const std::string key = Column(static_cast<DWORD>(table.id_field));
  // The first branch yields 1 when no record holds it. The second yields a+1 for the smallest a in
  // [1, 4294967294) whose successor is free. The outer LIMIT keeps one row. Identifiers 1, 2, 3, 5
  // give 4; an empty table gives 1.
  return "SELECT 1::bigint WHERE NOT EXISTS (SELECT 1 FROM " + name + " WHERE " + key +
         " = 1) UNION ALL (SELECT a." + key + " + 1 FROM " + name + " a WHERE a." + key + " >= 1 AND a." + key +
         " < 4294967294 AND NOT EXISTS (SELECT 1 FROM " + name + " b WHERE b." + key + " = a." + key +
         " + 1) ORDER BY a." + key + " LIMIT 1) LIMIT 1";
}

std::string TableColumnsSql() {
  // attnum > 0 leaves out system columns and attisdropped leaves out dropped ones. attname is cast
  // so that it comes back as text, not as the name type.
  return "SELECT a.attname::text, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull"
         " FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
         " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
         " WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped"
         " ORDER BY a.attnum";
}

std::string IndexShapeSql() {
  // The second column is true only for a valid index with no predicate and no expressions. indkey
  // is unnested with its ordinal so the names join in key order, such as f2,pos for a non-unique
  // index.
  return "SELECT i.indisunique, i.indisvalid AND i.indpred IS NULL AND i.indexprs IS NULL,"
         " (SELECT pg_catalog.string_agg(a.attname::text, ',' ORDER BY k.ordinal)"
         "   FROM pg_catalog.unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ordinal)"
         "   JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum)"
         " FROM pg_catalog.pg_index i JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid"
         " JOIN pg_catalog.pg_class tc ON tc.oid = i.indrelid JOIN pg_catalog.pg_namespace n ON n.oid = tc.relnamespace"
         " WHERE n.nspname = $1 AND tc.relname = $2 AND ic.relname = $3";
}

}  // namespace postgres
}  // namespace engine

// The raw-libpq baseline of the whole-configuration benchmarks on a PostgreSQL server: the tables of
// a configuration (same columns, same indexes, record positions from an identity column as in a
// server store) in a schema of its own, every statement prepared once on one connection, values
// and results in binary form. A write transaction takes a transaction-level advisory lock first, as
// a writer that shares the tables with other writers must (the library's write lock does the same).
#ifndef TAVOBJ_BENCH_PG_CONFIG_ROWS_H_
#define TAVOBJ_BENCH_PG_CONFIG_ROWS_H_

#include <memory>
#include <string>

#include "config_rows.h"

namespace bench {

// A new schema `schema` with the tables in the database that `uri` names (a libpq URI); dropped
// with the object. Aborts when it cannot be made.
std::unique_ptr<ConfigRowStore> MakePgConfigRows(const std::string& uri, const std::string& schema);

}  // namespace bench

#endif  // TAVOBJ_BENCH_PG_CONFIG_ROWS_H_

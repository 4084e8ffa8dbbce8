// The raw-SQLite baseline of the whole-configuration benchmarks: the tables of a configuration
// (same columns, same indexes, record positions from AUTOINCREMENT as in a store file) in a plain
// SQLite file with the store's settings (WAL, synchronous FULL), every statement prepared once.
#ifndef TAVOBJ_BENCH_SQLITE_CONFIG_ROWS_H_
#define TAVOBJ_BENCH_SQLITE_CONFIG_ROWS_H_

#include <memory>
#include <string>

#include "config_rows.h"

namespace bench {

// A new file at `path` with the tables; aborts when it cannot be made.
std::unique_ptr<ConfigRowStore> MakeSqliteConfigRows(const std::string& path);

}  // namespace bench

#endif  // TAVOBJ_BENCH_SQLITE_CONFIG_ROWS_H_

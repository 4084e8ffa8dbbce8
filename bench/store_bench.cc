// The store layer (CZelDatabase / CZelRecordset over the engine) against raw SQLite doing the same
// work with prepared statements, on tables of the same shape in files of the same settings (WAL,
// synchronous FULL). Cases: seek and read by key, a walk in index order, adding records and
// rewriting records. Goal: the library within 1.3x of the baseline on the walk and the rewrite.
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
// --benchmark_filter='Seek|Walk|Rewrite' for steady ratios (Add grows the tables as it runs).
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "nodes_store.h"
#include "ratio_reporter.h"

namespace {

using bench::kBatch;
using bench::kRecords;
using bench::NameOf;
using bench::NextKey;
using bench::Taken;

bench::NodesStore& TheLibrary() {
  static bench::NodesStore library(bench::RunFolder() + "/bench.tav");
  return library;
}

// The baseline: the same rows in a plain SQLite table, through prepared statements.
struct Baseline {
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* walk = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  DWORD next_id = kRecords + 1;

  Baseline() {
    if (sqlite3_open((bench::RunFolder() + "/raw.db").c_str(), &db) != SQLITE_OK) std::abort();
    Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
         "CREATE TABLE nodes(pos INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL, parent INTEGER NOT NULL,"
         " ordinal INTEGER NOT NULL, type INTEGER NOT NULL, name TEXT NOT NULL, show INTEGER NOT NULL);"
         "CREATE UNIQUE INDEX by_id ON nodes(id); CREATE INDEX by_parent ON nodes(parent);");
    const char* columns = "SELECT pos, id, parent, ordinal, type, name, show FROM nodes";
    find = Prepare(std::string(columns) + " WHERE id = ?1");
    walk = Prepare(std::string(columns) + " ORDER BY parent, pos");
    insert = Prepare("INSERT INTO nodes(id, parent, ordinal, type, name, show) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    update = Prepare("UPDATE nodes SET parent = ?2, ordinal = ?3, type = ?4, name = ?5, show = ?6 WHERE id = ?1");
    Exec("BEGIN IMMEDIATE");
    for (DWORD id = 1; id <= kRecords; ++id) Write(insert, id, NameOf(id));
    Exec("COMMIT");
  }
  void Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) std::abort();
    return statement;
  }
  void Write(sqlite3_stmt* statement, DWORD id, const std::string& name) {
    sqlite3_bind_int64(statement, 1, id);
    sqlite3_bind_int64(statement, 2, bench::ParentOf(id));
    sqlite3_bind_int64(statement, 3, id & 0xFFFF);
    sqlite3_bind_int64(statement, 4, 1);
    sqlite3_bind_text(statement, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 6, 1);
    if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement);
  }
};

Baseline& TheBaseline() {
  static Baseline baseline;
  return baseline;
}

void SeekReadLibrary(benchmark::State& state) { bench::SeekRead(TheLibrary(), state); }

void SeekReadBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  baseline.Exec("BEGIN");
  DWORD random = 1;
  Taken taken;
  for (auto _ : state) {
    sqlite3_bind_int64(baseline.find, 1, NextKey(&random));
    if (sqlite3_step(baseline.find) != SQLITE_ROW) state.SkipWithError("find failed");
    taken.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(baseline.find, 5)),
                      static_cast<size_t>(sqlite3_column_bytes(baseline.find, 5)));
    taken.parent = static_cast<DWORD>(sqlite3_column_int64(baseline.find, 2));
    benchmark::DoNotOptimize(taken);
    sqlite3_reset(baseline.find);
  }
  baseline.Exec("COMMIT");
}

void WalkLibrary(benchmark::State& state) { bench::Walk(TheLibrary(), state); }

// The walk taking the name and the Id of each row, as the library's caller does; with
// `whole_record`, every column of every row, as the store layer must to fill a record's buffers.
// What separates the two is the cost of reading the five columns that the caller does not look at.
template <bool whole_record>
void WalkBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  baseline.Exec("BEGIN");
  Taken taken;
  for (auto _ : state) {
    while (sqlite3_step(baseline.walk) == SQLITE_ROW) {
      if constexpr (whole_record) {
        std::int64_t numbers[5];
        int slot = 0;
        for (int column : {0, 2, 3, 4, 6}) numbers[slot++] = sqlite3_column_int64(baseline.walk, column);
        benchmark::DoNotOptimize(numbers);
      }
      taken.name.assign(reinterpret_cast<const char*>(sqlite3_column_text(baseline.walk, 5)),
                        static_cast<size_t>(sqlite3_column_bytes(baseline.walk, 5)));
      taken.id = static_cast<DWORD>(sqlite3_column_int64(baseline.walk, 1));
      benchmark::DoNotOptimize(taken);
    }
    sqlite3_reset(baseline.walk);
  }
  baseline.Exec("COMMIT");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void RewriteLibrary(benchmark::State& state) { bench::Rewrite(TheLibrary(), state); }

void RewriteBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  DWORD random = 7;
  for (auto _ : state) {
    baseline.Exec("BEGIN IMMEDIATE");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = NextKey(&random);
      baseline.Write(baseline.update, id, NameOf(id + i));
    }
    baseline.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void AddLibrary(benchmark::State& state) { bench::Add(TheLibrary(), state); }

void AddBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  for (auto _ : state) {
    baseline.Exec("BEGIN IMMEDIATE");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = baseline.next_id++;
      baseline.Write(baseline.insert, id, NameOf(id));
    }
    baseline.Exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Adding last: the tables grow while it runs.
BENCHMARK(SeekReadLibrary)->Name("SeekRead/Library");
BENCHMARK(SeekReadBaseline)->Name("SeekRead/Baseline");
BENCHMARK(WalkLibrary)->Name("Walk20000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(WalkBaseline, false)->Name("Walk20000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(WalkBaseline, true)->Name("Walk20000/BaselineWholeRecord")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteLibrary)->Name("Rewrite1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteBaseline)->Name("Rewrite1000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(AddLibrary)->Name("Add1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(AddBaseline)->Name("Add1000/Baseline")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TheLibrary();
  TheBaseline();
  return bench::RunWithRatios(argc, argv);
}

// The store layer on a store on a PostgreSQL server against raw libpq doing the same work with
// prepared statements (binary parameters and results) on the same server, in the same run, over
// the server's Unix socket. Cases as in store_bench: seek and read by key, a walk in index order,
// rewriting and adding records (each batch in one transaction). Goal: the library within 3x of
// the baseline on each. The library's figures on a store file follow under "<case>/File", for a
// look beside the server's.
//
// The server is the one that TAVOBJ_TEST_PG_URI names (`tests/support/pg_cluster.sh run make
// bench`); without it the program says so and measures nothing. It works in two schemas of its
// own, dropped at the end.
#include <endian.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "nodes_store.h"
#include "ratio_reporter.h"

namespace {

using bench::kBatch;
using bench::kRecords;
using bench::NameOf;
using bench::NextKey;
using bench::Taken;

std::string ServerUri() {
  const char* uri = std::getenv("TAVOBJ_TEST_PG_URI");
  return uri ? uri : "";
}

// The schemas of this run: the library's store and the baseline's table.
const std::string& Suffix() {
  static const std::string suffix = std::to_string(::getpid());
  return suffix;
}

PGconn* Connect() {
  const char* keywords[] = {"dbname", nullptr};
  const std::string uri = ServerUri();
  const char* values[] = {uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "server_store_bench: %s", PQerrorMessage(conn));
    std::abort();
  }
  return conn;
}

void Exec(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "server_store_bench: %s", PQerrorMessage(conn));
    std::abort();
  }
  PQclear(result);
}

bench::NodesStore& TheLibrary() {
  static bench::NodesStore library(ServerUri() + "&schema=bench_store_" + Suffix());
  return library;
}

bench::NodesStore& TheFileLibrary() {
  static bench::NodesStore library(bench::RunFolder() + "/bench.tav");
  return library;
}

// The baseline: the same rows in a plain table of the same server, through prepared statements.
class Baseline {
 public:
  Baseline() : conn_(Connect()), schema_("bench_raw_" + Suffix()) {
    Exec(conn_, "SET client_min_messages = warning; CREATE SCHEMA " + schema_ + "; CREATE TABLE " + schema_ +
                    ".nodes (pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id bigint NOT NULL,"
                    " parent bigint NOT NULL, ordinal bigint NOT NULL, type bigint NOT NULL, name bytea NOT NULL,"
                    " show bigint NOT NULL); CREATE UNIQUE INDEX ON " +
                    schema_ + ".nodes (id); CREATE INDEX ON " + schema_ + ".nodes (parent, pos)");
    const std::string columns = "SELECT pos, id, parent, ordinal, type, name, show FROM " + schema_ + ".nodes";
    Prepare("find", columns + " WHERE id = $1", 1);
    Prepare("walk", columns + " ORDER BY parent, pos", 0);
    Prepare("insert", "INSERT INTO " + schema_ + ".nodes (id, parent, ordinal, type, name, show) VALUES ($1, $2, $3, $4, $5, $6)", 6);
    Prepare("update", "UPDATE " + schema_ + ".nodes SET parent = $2, ordinal = $3, type = $4, name = $5, show = $6 WHERE id = $1", 6);
    Exec(conn_, "BEGIN");
    for (DWORD id = 1; id <= kRecords; ++id) Write("insert", id, NameOf(id));
    Exec(conn_, "COMMIT");
  }
  ~Baseline() {
    Exec(conn_, "DROP SCHEMA " + schema_ + " CASCADE");
    PQfinish(conn_);
  }

  PGconn* conn() const { return conn_; }
  DWORD next_id = kRecords + 1;

  // Runs a prepared statement with integer parameters (and a name as $5); binary results.
  PGresult* Run(const char* statement, const std::int64_t* numbers, int count, const std::string* name = nullptr) {
    std::uint64_t network[6];
    const char* values[6];
    int lengths[6];
    int formats[6] = {1, 1, 1, 1, 1, 1};
    for (int i = 0; i < count; ++i) {
      if (name && i == 4) {
        values[i] = name->data();
        lengths[i] = static_cast<int>(name->size());
        continue;
      }
      network[i] = htobe64(static_cast<std::uint64_t>(numbers[i]));
      values[i] = reinterpret_cast<const char*>(&network[i]);
      lengths[i] = 8;
    }
    return PQexecPrepared(conn_, statement, count, values, lengths, formats, 1);
  }
  void Write(const char* statement, DWORD id, const std::string& name) {
    const std::int64_t numbers[6] = {id, bench::ParentOf(id), id & 0xFFFF, 1, 0, 1};
    PGresult* result = Run(statement, numbers, 6, &name);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) std::abort();
    PQclear(result);
  }
  static std::int64_t Integer(const PGresult* result, int row, int column) {
    std::uint64_t value;
    std::memcpy(&value, PQgetvalue(result, row, column), sizeof value);
    return static_cast<std::int64_t>(be64toh(value));
  }

 private:
  void Prepare(const char* name, const std::string& sql, int count) {
    const Oid types[6] = {20, 20, 20, 20, 17, 20};  // int8, and bytea for the name
    PGresult* result = PQprepare(conn_, name, sql.c_str(), count, types);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) std::abort();
    PQclear(result);
  }

  PGconn* conn_;
  std::string schema_;
};

Baseline& TheBaseline() {
  static Baseline baseline;
  return baseline;
}

void SeekReadLibrary(benchmark::State& state) { bench::SeekRead(TheLibrary(), state); }
void SeekReadFile(benchmark::State& state) { bench::SeekRead(TheFileLibrary(), state); }

void SeekReadBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  Exec(baseline.conn(), "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  DWORD random = 1;
  Taken taken;
  for (auto _ : state) {
    const std::int64_t id = NextKey(&random);
    PGresult* result = baseline.Run("find", &id, 1);
    if (PQntuples(result) != 1) state.SkipWithError("find failed");
    taken.name.assign(PQgetvalue(result, 0, 5), static_cast<size_t>(PQgetlength(result, 0, 5)));
    taken.parent = static_cast<DWORD>(Baseline::Integer(result, 0, 2));
    benchmark::DoNotOptimize(taken);
    PQclear(result);
  }
  Exec(baseline.conn(), "COMMIT");
}

void WalkLibrary(benchmark::State& state) { bench::Walk(TheLibrary(), state); }
void WalkFile(benchmark::State& state) { bench::Walk(TheFileLibrary(), state); }

void WalkBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  Exec(baseline.conn(), "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  Taken taken;
  for (auto _ : state) {
    PGresult* result = baseline.Run("walk", nullptr, 0);
    for (int row = 0; row < PQntuples(result); ++row) {
      taken.name.assign(PQgetvalue(result, row, 5), static_cast<size_t>(PQgetlength(result, row, 5)));
      taken.id = static_cast<DWORD>(Baseline::Integer(result, row, 1));
      benchmark::DoNotOptimize(taken);
    }
    PQclear(result);
  }
  Exec(baseline.conn(), "COMMIT");
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void RewriteLibrary(benchmark::State& state) { bench::Rewrite(TheLibrary(), state); }
void RewriteFile(benchmark::State& state) { bench::Rewrite(TheFileLibrary(), state); }

void RewriteBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  DWORD random = 7;
  for (auto _ : state) {
    Exec(baseline.conn(), "BEGIN");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = NextKey(&random);
      baseline.Write("update", id, NameOf(id + i));
    }
    Exec(baseline.conn(), "COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void AddLibrary(benchmark::State& state) { bench::Add(TheLibrary(), state); }
void AddFile(benchmark::State& state) { bench::Add(TheFileLibrary(), state); }

void AddBaseline(benchmark::State& state) {
  Baseline& baseline = TheBaseline();
  for (auto _ : state) {
    Exec(baseline.conn(), "BEGIN");
    for (int i = 0; i < kBatch; ++i) {
      const DWORD id = baseline.next_id++;
      baseline.Write("insert", id, NameOf(id));
    }
    Exec(baseline.conn(), "COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Adding last: the tables grow while it runs.
BENCHMARK(SeekReadLibrary)->Name("ServerSeekRead/Library");
BENCHMARK(SeekReadBaseline)->Name("ServerSeekRead/Baseline");
BENCHMARK(SeekReadFile)->Name("ServerSeekRead/File");
BENCHMARK(WalkLibrary)->Name("ServerWalk20000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(WalkBaseline)->Name("ServerWalk20000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(WalkFile)->Name("ServerWalk20000/File")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteLibrary)->Name("ServerRewrite1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteBaseline)->Name("ServerRewrite1000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(RewriteFile)->Name("ServerRewrite1000/File")->Unit(benchmark::kMillisecond);
BENCHMARK(AddLibrary)->Name("ServerAdd1000/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(AddBaseline)->Name("ServerAdd1000/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(AddFile)->Name("ServerAdd1000/File")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (ServerUri().empty()) {
    std::printf("server_store_bench: no server (TAVOBJ_TEST_PG_URI); run tests/support/pg_cluster.sh run make bench\n");
    return 0;
  }
  TheLibrary();
  TheBaseline();
  TheFileLibrary();
  const int status = bench::RunWithRatios(argc, argv);
  // The library's store is a schema of its own: dropped like the baseline's.
  PGconn* conn = Connect();
  Exec(conn, "SET client_min_messages = warning; DROP SCHEMA bench_store_" + Suffix() + " CASCADE");
  PQfinish(conn);
  return status;
}

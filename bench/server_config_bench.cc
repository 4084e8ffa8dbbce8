// Whole configurations through the library (Restore, Save of an unchanged configuration, Append,
// Remove; 100, 1,000 and 10,000 items in groups of 50) on a store on a PostgreSQL server, over the
// server's Unix socket, against raw libpq doing the same reads and writes of the same rows with
// prepared statements on the same server, in the same run. Goal: each within 3x of the baseline.
// config_bench measures the same cases on a store file against raw SQLite in the same `make bench`,
// for a look beside these figures.
//
// The server is the one that TAVOBJ_TEST_PG_URI names (`tests/support/pg_cluster.sh run make
// bench`); without it the program says so and measures nothing. It works in two schemas of its
// own, dropped at the end.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_cases.h"
#include "pg_config_rows.h"
#include "ratio_reporter.h"

namespace {

// The server's URI with `schema` as the store's schema.
std::string WithSchema(const std::string& uri, const std::string& schema) {
  return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "schema=" + schema;
}

void DropSchema(const std::string& uri, const std::string& schema) {
  const char* keywords[] = {"dbname", nullptr};
  const char* values[] = {uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  // The schema name is the benchmark's own (letters, digits and '_').
  PQclear(PQexec(conn, ("SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + schema + " CASCADE").c_str()));
  PQfinish(conn);
}

}  // namespace

int main(int argc, char** argv) {
  const char* uri = std::getenv("TAVOBJ_TEST_PG_URI");
  if (!uri || !*uri) {
    std::printf("server_config_bench: no server (TAVOBJ_TEST_PG_URI); run tests/support/pg_cluster.sh run make bench\n");
    return 0;
  }
  const std::string suffix = std::to_string(::getpid());
  const std::string store_schema = "bench_config_" + suffix;
  bench::RegisterConfigurationBenchmarks([&] {
    return bench::ConfigurationSides{WithSchema(uri, store_schema),
                                     bench::MakePgConfigRows(uri, "bench_config_raw_" + suffix)};
  });
  const int status = bench::RunWithRatios(argc, argv, bench::PrintConfigurationScaling);
  DropSchema(uri, store_schema);
  return status;
}

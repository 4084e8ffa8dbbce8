// Stores on either backend for tests: a test suite parameterised on test::Backend runs once on a
// store file and once on a schema of the test server, with the same test code.
//
// The server is the one that tests/support/pg_cluster.sh starts (`pg_cluster.sh run make test`,
// as .ci/run does): TAVOBJ_TEST_PG_URI names its test database. Without it the server cases are
// skipped; with it they must pass (a server that cannot be reached fails them).
#ifndef TAVOBJ_TESTS_SUPPORT_STORE_BACKENDS_H_
#define TAVOBJ_TESTS_SUPPORT_STORE_BACKENDS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace test {

enum class Backend { kSqlite, kPostgres };

// The URI of the test server's database, or "" when no server is set up.
std::string TestServerUri();
// The same database for a role that logs in with the password the URI holds, or "".
std::string TestServerPasswordUri();

// Where a test keeps its stores on one backend: files in a temporary folder, or schemas of their
// own in the test server's database, dropped with everything in them when the object goes (the
// test must have closed its handles by then).
class StoreLocation {
 public:
  explicit StoreLocation(Backend backend);
  ~StoreLocation();
  StoreLocation(const StoreLocation&) = delete;
  StoreLocation& operator=(const StoreLocation&) = delete;

  Backend backend() const { return backend_; }
  // False for the server when none is set up.
  bool available() const;
  // The path of the store called `name`: a file in dir(), or a URI naming a schema of its own.
  std::string Path(const std::string& name = "store.tav");
  // The schema of the server store called `name` (see Path).
  std::string Schema(const std::string& name = "store.tav") const;
  // A folder for files: the stores of the file backend, and whatever a test writes beside them.
  const TempDir& dir() const { return dir_; }

 private:
  Backend backend_;
  TempDir dir_;
  std::string prefix_;                // of the schemas of this location
  std::vector<std::string> schemas_;  // handed out, to drop
};

// Runs SQL on the store at `path` behind the engine's back (to damage it, or to look at it): on a
// store file through SQLite, on a server store with the store's schema as the search path. The
// rows of the last statement, each cell as text ("" for NULL); false when the SQL failed.
bool RunStoreSql(const std::string& path, const std::string& sql, std::vector<std::vector<std::string>>* rows = nullptr);

// Everything the store at `path` holds, to show that something changed nothing: a store file's
// bytes, or every row of every table of a server store's schema.
std::string StoreSnapshot(const std::string& path);

// A server of a test's own, in a temporary folder (tests/support/pg_cluster.sh), for tests that
// stop and start it: the shared test server must stay up for the tests that run beside them.
class PrivateServer {
 public:
  PrivateServer();  // makes and starts it; started() tells whether it runs
  ~PrivateServer();  // stops it
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  bool started() const { return !uri_.empty(); }
  // The URI of its test database.
  const std::string& uri() const { return uri_; }
  // Stops the server (fast shutdown: sessions are ended) and starts it again; true when done.
  bool Stop();
  bool Start();

 private:
  TempDir dir_;
  std::string uri_;
  bool running_ = false;
};

// For INSTANTIATE_TEST_SUITE_P(Backends, Suite, test::AllBackends(), test::BackendName).
::testing::internal::ParamGenerator<Backend> AllBackends();
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// A test run on each backend, with a place for its stores. Derived fixtures that override SetUp
// call BackendTest::SetUp() first and return when IsSkipped().
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;

  StoreLocation location_{GetParam()};
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_STORE_BACKENDS_H_

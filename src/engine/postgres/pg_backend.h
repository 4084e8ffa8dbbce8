// The PostgreSQL backend: a store is one schema of a database on a server (see pg_sql.h for its
// tables), reached through one libpq connection per handle.
//
// Locks. The server's advisory locks stand for the store: every write transaction takes the
// store's write lock (a transaction-level advisory lock, waited for at most the lock timeout), so
// writers of every machine follow each other exactly as the writers of a store file do; a read
// transaction is a repeatable-read snapshot and takes no lock. Each handle also holds the store's
// open lock for its whole life: shared, or exclusive for a handle opened with the exclusive
// option, so that such a handle has the store to itself.
//
// The connection's session is set up so that nothing depends on the server's settings: an empty
// search_path (every name in the SQL text is qualified), a lock_timeout of the handle's lock
// timeout, and for a read-only handle read-only transactions.
#ifndef TAVOBJ_ENGINE_POSTGRES_PG_BACKEND_H_
#define TAVOBJ_ENGINE_POSTGRES_PG_BACKEND_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"
#include "engine/postgres/pg_connection.h"
#include "engine/postgres/pg_sql.h"
#include "engine/server_uri.h"

namespace engine {
namespace postgres {

class PostgresBackend : public Backend {
 public:
  explicit PostgresBackend(ServerAddress address);
  ~PostgresBackend() override;

  WORD Open(DWORD flags) override;
  void Close() override;
  void SetLockTimeout(DWORD milliseconds) override;

  bool InTransaction() const override;
  WORD Begin(TransactionKind kind) override;
  WORD Commit() override;
  WORD Rollback() override;
  WORD Step(Savepoint savepoint, SavepointStep step) override;

  WORD ReadCatalogue(CatalogueRows* rows) override;
  WORD WriteTable(const ParsedTableEntry& entry) override;
  WORD CheckStorage() override;
  bool TableMatches(const TableDef& table, const std::map<DWORD, IndexDef>& indexes) override;

  std::unique_ptr<RowRun> NewRun() override;
  WORD Insert(const TableView& view, std::int64_t* position) override;
  WORD Update(const TableView& view, std::int64_t position, bool keys_unchanged) override;
  WORD Delete(const TableDef& table, std::int64_t position) override;
  WORD Count(const TableDef& table, std::int64_t* count) override;
  WORD TakeId(const TableDef& table, DWORD* id) override;
  WORD LowestFreeId(const TableDef& table, DWORD* id) override;
  WORD ReadIdCounter(const TableDef& table, std::int64_t* next) override;
  WORD SetIdCounter(const TableDef& table, std::int64_t next) override;
  WORD ReadSetting(const char* key, std::int64_t* value) override;
  WORD WriteSetting(const char* key, std::int64_t value) override;

  // For runs (pg_run.cc): runs the statement `key`, prepared from make_sql() the first time it is
  // used on this connection, with `parameters`.
  WORD RunStatement(std::uint64_t key, const std::function<std::string()>& make_sql, Parameters& parameters,
                    Result* result);
  const std::string& schema() const { return address_.schema; }
  // The column types of a row of `table` (pos, then each field), to check results against.
  const std::vector<Oid>& RowTypes(const TableDef& table);

 private:
  enum class SchemaState { kMissing, kEmpty, kStore, kForeign };

  WORD SetUpSession();
  WORD TakeOpenLock();
  WORD ProbeSchema(SchemaState* state);
  WORD CreateStore();
  WORD ApplyLockTimeout();
  // Runs a statement with only a handful of values once, unprepared.
  WORD RunOnce(const std::string& sql, Parameters& parameters, Result* result);
  // Binds the view's fields as $1..$n.
  void AddFields(const TableView& view, Parameters* parameters) const;

  // Identifier counters are rewritten as seldom as a write transaction allows: a row rewritten
  // thousands of times in one transaction grows a chain of row versions that every later read of
  // the row walks. So identifiers are taken from the server in blocks (the append of a whole
  // configuration takes many), and a counter that must move past identifiers that callers wrote
  // (an Items row takes its item's Id) is raised once, to one past the largest of them. A block is
  // what is left, [next, end), of the identifiers taken from a table's counter, which stands at
  // `end` on the server; blocks grow from one identifier to kMaxIdBlock. The counters are settled
  // (what is left of each block given back, each counter raised to its floor) before the
  // transaction commits, before a savepoint is set, before a counter is read or set, and before a
  // new block is taken from it; a rollback drops blocks and floors with what the server undoes.
  struct IdBlock {
    std::int64_t next = 0;
    std::int64_t end = 0;
    int size = 0;
  };
  static constexpr int kMaxIdBlock = 64;
  WORD SettleIdCounters();
  // Raises the counter of table `number` to its floor, if it has one.
  WORD RaiseIdCounter(DWORD number);
  // After `view`'s record was written: the table's counter must end past its identifier, and an
  // identifier inside a block moves the block past it.
  void NoteWrittenId(const TableView& view);

  ServerAddress address_;
  Connection connection_;
  bool read_only_ = false;
  bool exclusive_ = false;
  DWORD lock_timeout_ = 0;
  std::int64_t write_lock_key_ = 0;
  std::int64_t open_lock_key_ = 0;
  std::unordered_map<std::uint64_t, std::string> prepared_;  // statement key -> prepared name
  std::unordered_map<DWORD, std::vector<Oid>> row_types_;    // by table number
  std::unordered_map<DWORD, IdBlock> id_blocks_;             // by table number
  std::unordered_map<DWORD, std::int64_t> id_floors_;        // by table number: the counter's least value
  Parameters parameters_;
};

// Statement keys: what a statement does, on which table, in which order. A run query's key packs
// the table, the index and the query; other statements use their kind and the table number.
enum class StatementKind : std::uint64_t {
  kRun = 1,
  kInsert,
  kUpdate,
  kRowExists,
  kDelete,
  kCount,
  kTakeIds,
  kGiveBackIds,
  kRaiseCounter,
  kReadCounter,
  kSetCounter,
  kLowestFreeId,
  kLockWrite,
  kTryLockWrite,
  kReadSetting,
  kReadIndexes,
  kReadTables,
  kReadFields,
  kWriteSetting,
  kUpdateNonKeys,
};
std::uint64_t StatementKey(StatementKind kind, DWORD table = 0, DWORD index = 0, int query = 0);

}  // namespace postgres
}  // namespace engine

#endif  // TAVOBJ_ENGINE_POSTGRES_PG_BACKEND_H_

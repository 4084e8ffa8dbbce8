// The SQLite backend: a store is one SQLite database file (see sqlite_catalogue.h for its tables),
// reached through one connection per handle that every cursor of the handle shares.
//
// Transactions: a write transaction is BEGIN IMMEDIATE (SQLite's busy timeout is the lock
// timeout), a read transaction BEGIN with a first read that fixes its snapshot. The store uses WAL
// with synchronous=FULL, so that readers keep their snapshot while a writer works. The exclusive
// option keeps SQLite's locks from the first transaction to the close.
#ifndef TAVOBJ_ENGINE_SQLITE_SQLITE_BACKEND_H_
#define TAVOBJ_ENGINE_SQLITE_SQLITE_BACKEND_H_

#include <sqlite3.h>

#include <array>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/backend.h"
#include "engine/sqlite/queries.h"
#include "engine/sqlite/sql.h"

namespace engine {

class SqliteBackend : public Backend {
 public:
  explicit SqliteBackend(std::string host_path) : host_path_(std::move(host_path)) {}
  ~SqliteBackend() override;

  WORD Open(DWORD flags) override;
  void Recognised() override;
  void Close() override;
  void SetLockTimeout(DWORD milliseconds) override;

  bool InTransaction() const override { return db_ && !sqlite3_get_autocommit(db_); }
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

  sqlite3* db() const { return db_; }
  // The statement for `query` on `table` in the order of `index` (0: position order), prepared on
  // first use and kept until Close: the single-record form (LIMIT 1) shared by every cursor. Null
  // with *status set on failure.
  sqlite3_stmt* CursorStatement(const TableDef& table, DWORD index, CursorQuery query, WORD* status);

 private:
  enum Fixed {
    kBeginWrite,
    kBeginRead,
    kReadTouch,
    kCommit,
    kRollback,
    kSavepoint,
    kRelease,
    kRollbackTo,
    kWriteSavepoint,
    kWriteRelease,
    kWriteRollbackTo,
    kTakeId,
    kMoveIdPast,
    kReadCounter,
    kSetCounter,
    kReadSetting,
    kWriteSetting,
    kFixedCount
  };
  struct TableStatements {
    std::array<Statement, kTableQueryCount> table;
    std::map<DWORD, std::array<Statement, kCursorQueryCount>> cursor;
  };

  WORD InitialiseNewStore();
  sqlite3_stmt* FixedStatement(Fixed which, WORD* status);
  sqlite3_stmt* TableStatement(const TableDef& table, TableQuery query, WORD* status);
  WORD RunFixed(Fixed which);
  // Runs `write` inside the savepoint of the store's own writes (a transaction is always open).
  template <typename Work>
  WORD InsideSavepoint(Work write);
  // Binds the view's fields as ?1..?n (in place: the buffers must not change until the step).
  void BindFields(sqlite3_stmt* statement, const TableView& view) const;
  // Moves the table's counter past the identifier in the view's buffers when it has reached it.
  WORD NoteIdWritten(const TableView& view);

  std::string host_path_;
  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  bool exclusive_ = false;
  bool new_file_ = false;
  std::array<Statement, kFixedCount> fixed_;
  std::unordered_map<DWORD, TableStatements> statements_;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_SQLITE_BACKEND_H_

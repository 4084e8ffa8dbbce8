// Store: one open store file — the SQLite connection that every cursor of the store shares, the
// catalogue, the prepared statements, and the state of locks and transactions.
//
// The engine's locks and the caller's transactions map onto one SQLite transaction:
//   write lock        BEGIN IMMEDIATE when none is open; counted
//   read lock         BEGIN and a first read (the snapshot) when none is open; counted
//   transaction       BEGIN IMMEDIATE when none is open, then a SAVEPOINT; counted
// and the SQLite transaction ends (COMMIT) when every count is back to 0. A write lock or a
// transaction under a read lock alone is refused, since a snapshot cannot become a writer safely.
//
// Storage failures. A write of a lock or transaction that fails for want of space, an I/O error or
// a read-only medium undoes everything written since the lock was taken (SQLite may have undone
// it already), so that the store never keeps a part of a lock's work; every write after it fails
// with kZdbCommitFailed until the locks end, and the unlock reports kZdbCommitFailed too. A
// COMMIT that fails is rolled back and reported the same way.
#ifndef TAVOBJ_ENGINE_STORE_H_
#define TAVOBJ_ENGINE_STORE_H_

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/catalogue.h"
#include "engine/queries.h"
#include "engine/sql.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens (or creates) the store at `host_path` with kZdbOpen* flags. kZdbOk or kZdbNoTables on
  // success; any other status leaves the store closed and the file as it was when it is not a
  // store of this engine.
  WORD Open(const std::string& host_path, DWORD flags);
  // Rolls back caller transactions, commits the work of locks still held, and closes the file.
  // kZdbOk, or kZdbCommitFailed when that work could not be committed.
  WORD Close();
  bool is_open() const { return db_ != nullptr; }
  bool read_only() const { return read_only_; }
  sqlite3* db() const { return db_; }

  const Catalogue& catalogue() const { return catalogue_; }
  // The table named (or numbered) so; reads the catalogue again once when it is not known, since
  // another handle may have added it. Null when there is none.
  const TableDef* FindTable(const char* name_or_number);
  // Adds a table (see SchmAddTableEntry).
  WORD AddTable(const tagSCHMTBLENTRY& entry);
  // Integrity check of the file and of the catalogue against the SQL schema.
  WORD Validate();

  // Prepared statements, made on first use and kept until Close. Null with *status set on failure.
  // `index` 0 means position order.
  sqlite3_stmt* CursorStatement(const TableDef& table, DWORD index, CursorQuery query, WORD* status);
  sqlite3_stmt* TableStatement(const TableDef& table, TableQuery query, WORD* status);

  void SetLockTimeout(DWORD milliseconds);
  WORD LockWrite();
  WORD UnlockWrite();
  WORD LockRead();
  WORD UnlockRead();
  WORD BeginTransaction();
  WORD EndTransaction(bool commit);
  bool InTransaction() const { return kind_ != Kind::kNone; }
  bool InReadOnlyTransaction() const { return kind_ == Kind::kRead; }

  // Identifies the data a read saw: non-zero only inside a transaction, and unchanged exactly as
  // long as no write of this connection, lock, unlock or transaction step came in between. Two
  // reads with the same non-zero stamp read the same data.
  std::uint64_t ChangeStamp() const;

  // Runs `write` (which returns a status) as one atomic unit: inside a savepoint, in a
  // transaction of its own when none is open. On a non-zero status everything it wrote is undone.
  template <typename Write>
  WORD Atomically(Write write);

  // True while the writes of the current lock have failed (see Storage failures): every write is
  // refused with kZdbCommitFailed until the locks end.
  bool write_failed() const { return write_failed_; }
  // Takes the result of a write made by a cursor or by this store and returns it; a storage
  // failure inside a write lock or transaction undoes the lock's work (see Storage failures).
  WORD NoteWriteResult(WORD status);

  // Streams: statements that cursors keep open and step across calls inside a transaction (see
  // Cursor). The store resets them before the transaction ends or rolls back, so that none holds
  // a snapshot afterwards; a cursor then sees a new ChangeStamp and does not step them again.
  void TrackStream(sqlite3_stmt* statement) { streams_.insert(statement); }
  void ForgetStream(sqlite3_stmt* statement) { streams_.erase(statement); }

  // A new identifier for `table` (see ZDBUniqueIDGet), or kZdbNoUniqueId.
  DWORD TakeUniqueId(const TableDef& table);
  // Moves the table's counter past `id` when it has reached it. Runs inside the caller's write.
  WORD NoteIdWritten(const TableDef& table, DWORD id);

 private:
  enum class Kind { kNone, kRead, kWrite };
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
    kFixedCount
  };
  struct TableStatements {
    std::array<Statement, kTableQueryCount> table;
    std::map<DWORD, std::array<Statement, kCursorQueryCount>> cursor;
  };

  WORD Configure(DWORD flags, bool is_new);
  WORD InitialiseNewStore();
  WORD LoadCatalogue();
  sqlite3_stmt* FixedStatement(Fixed which, WORD* status);
  WORD Step(Fixed which);
  // COMMIT; on failure ROLLBACK, and kZdbCommitFailed.
  WORD Commit();
  void ResetStreams();
  WORD BeginIfIdle(Kind kind);
  WORD EndIfIdle();
  DWORD FindFreeId(const TableDef& table);

  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  bool exclusive_ = false;
  Catalogue catalogue_;
  std::array<Statement, kFixedCount> fixed_;
  std::unordered_map<DWORD, TableStatements> statements_;
  std::unordered_set<sqlite3_stmt*> streams_;

  Kind kind_ = Kind::kNone;
  bool write_failed_ = false;
  int write_locks_ = 0;
  int read_locks_ = 0;
  int transactions_ = 0;
  std::uint64_t serial_ = 1;
};

template <typename Write>
WORD Store::Atomically(Write write) {
  if (write_failed_) return kZdbCommitFailed;
  bool own = !InTransaction();
  WORD status = own ? Step(kBeginWrite) : Step(kWriteSavepoint);
  if (status != 0) return status;
  status = write();
  if (own) {
    status = status == 0 ? Commit() : status;
    if (status != 0 && !sqlite3_get_autocommit(db_)) Step(kRollback);
  } else if (status != 0) {
    ResetStreams();
    Step(kWriteRollbackTo);
    Step(kWriteRelease);
  } else {
    status = Step(kWriteRelease);
  }
  ++serial_;
  return status;
}

}  // namespace engine

#endif  // TAVOBJ_ENGINE_STORE_H_

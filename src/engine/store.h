// Store: one open store — its backend, its catalogue, and the state of locks and transactions that
// every cursor of the store shares.
//
// The engine's locks and the caller's transactions map onto one backend transaction:
//   write lock        a write transaction when none is open; counted
//   read lock         a read transaction (a snapshot) when none is open; counted
//   transaction       a write transaction when none is open, then a savepoint; counted
// and the backend transaction ends (commits) when every count is back to 0. A write lock or a
// transaction under a read lock alone is refused, since a snapshot cannot become a writer safely.
// A write outside any lock or transaction runs in a write transaction of its own, so that it, too,
// waits for the writers of other handles.
//
// Storage failures. A write of a lock or transaction that fails for want of space, an I/O error, a
// read-only medium or a lost server connection undoes everything written since the lock was taken
// (the backend may have undone it already), so that the store never keeps a part of a lock's work;
// every write after it fails with kZdbCommitFailed until the locks end, and the unlock reports
// kZdbCommitFailed too. A commit that fails is rolled back and reported the same way.
#ifndef TAVOBJ_ENGINE_STORE_H_
#define TAVOBJ_ENGINE_STORE_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend.h"
#include "engine/catalogue.h"
#include "engine/table_entry.h"
#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"

namespace engine {

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the store that `backend` reaches, with kZdbOpen* flags. kZdbOk or kZdbNoTables on
  // success; any other status leaves the store closed (and a store of someone else as it was).
  WORD Open(std::unique_ptr<Backend> backend, DWORD flags);
  // Rolls back caller transactions, commits the work of locks still held, and closes the store.
  // kZdbOk, or kZdbCommitFailed when that work could not be committed.
  WORD Close();
  bool is_open() const { return backend_ != nullptr; }
  bool read_only() const { return read_only_; }
  Backend* backend() const { return backend_.get(); }

  const Catalogue& catalogue() const { return catalogue_; }
  // The table named (or numbered) so; reads the catalogue again once when it is not known, since
  // another handle may have added it. Null when there is none.
  const TableDef* FindTable(const char* name_or_number);
  // Reads the catalogue again (inside the open transaction, or in one of its own).
  WORD LoadCatalogue();
  // Adds a table (see SchmAddTableEntry).
  WORD AddTable(const tagSCHMTBLENTRY& entry);
  // Adds a table of another store's catalogue, with `new_indexes` joining the index catalogue
  // first. Checked against this catalogue as an entry is.
  WORD AddTableDef(const TableDef& table, const std::vector<IndexDef>& new_indexes);
  // The backend's check of its medium, and the catalogue against the tables and indexes.
  WORD Validate();

  void SetLockTimeout(DWORD milliseconds);
  WORD LockWrite();
  WORD UnlockWrite();
  WORD LockRead();
  WORD UnlockRead();
  WORD BeginTransaction();
  WORD EndTransaction(bool commit);
  bool InTransaction() const { return kind_ != Kind::kNone; }
  bool InReadOnlyTransaction() const { return kind_ == Kind::kRead; }
  // True while the writes of the current lock have failed (see Storage failures): every write is
  // refused with kZdbCommitFailed until the locks end.
  bool write_failed() const { return write_failed_; }

  // Identifies the data a read saw: non-zero only inside a transaction, and unchanged exactly as
  // long as no write of this store, lock, unlock or transaction step came in between. Two reads
  // with the same non-zero stamp read the same data.
  std::uint64_t ChangeStamp() const { return kind_ == Kind::kNone ? 0 : serial_; }

  // Runs `write` (a backend write, which returns a status) in the write transaction that is open,
  // or in one of its own, and takes its result (see Storage failures). With `several_statements`
  // the write runs inside a savepoint, so that a failure undoes all of it.
  template <typename Work>
  WORD Write(Work write, bool several_statements = false);

  // Runs of rows belong to the store, so that none outlives its backend; cursors hold them while
  // the store is open. The store stops every run when a transaction ends or is rolled back, so
  // that none holds rows (or a snapshot) from it.
  RowRun* NewRun();
  void DeleteRun(RowRun* run);

  // A new identifier for `table` (see ZDBUniqueIDGet), or kZdbNoUniqueId.
  DWORD TakeUniqueId(const TableDef& table);
  // The change mark (see ZDBSetChangeMark).
  WORD SetChangeMark(DWORD time);
  WORD GetChangeMark(DWORD* time);

 private:
  enum class Kind { kNone, kRead, kWrite };

  // Writes a checked table and reads the catalogue again.
  WORD AddParsedTable(const ParsedTableEntry& parsed);
  WORD NoteWriteResult(WORD status);
  void StopRuns();
  WORD BeginIfIdle(Kind kind);
  WORD EndIfIdle();

  std::unique_ptr<Backend> backend_;
  bool read_only_ = false;
  bool exclusive_ = false;
  Catalogue catalogue_;
  std::unordered_map<RowRun*, std::unique_ptr<RowRun>> runs_;

  Kind kind_ = Kind::kNone;
  bool write_failed_ = false;
  int write_locks_ = 0;
  int read_locks_ = 0;
  int transactions_ = 0;
  std::uint64_t serial_ = 1;
};

template <typename Work>
WORD Store::Write(Work write, bool several_statements) {
  if (!backend_) return kZdbInvalidHandle;
  if (write_failed_) return kZdbCommitFailed;
  ++serial_;
  if (kind_ == Kind::kNone) {
    WORD status = backend_->Begin(TransactionKind::kWrite);
    if (status != kZdbOk) return status;
    status = write();
    if (status == kZdbOk) return backend_->Commit();
    backend_->Rollback();
    return status;
  }
  if (!several_statements) return NoteWriteResult(write());
  WORD status = backend_->Step(Savepoint::kWrite, SavepointStep::kSet);
  if (status != kZdbOk) return NoteWriteResult(status);
  status = write();
  if (status != kZdbOk) {
    StopRuns();
    if (backend_->InTransaction()) backend_->Step(Savepoint::kWrite, SavepointStep::kRollBackTo);
  }
  if (backend_->InTransaction()) {
    WORD released = backend_->Step(Savepoint::kWrite, SavepointStep::kRelease);
    if (status == kZdbOk) status = released;
  }
  return NoteWriteResult(status);
}

}  // namespace engine

#endif  // TAVOBJ_ENGINE_STORE_H_

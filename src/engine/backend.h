// Backend: the one interface between the engine's common code and a place where stores live.
//
// The common code (Store, Cursor, the engine calls) holds everything the engine promises whatever
// keeps the data: the catalogue and its rules, validation of table entries, argument checks and
// statuses, the counting of locks and transactions and which may nest in which, cursors' places
// and field buffers, and when a cursor may go on with a run of rows it has. A backend keeps the
// data: SQLite (a store file) or PostgreSQL (a schema of a database on a server).
//
// What every backend must give:
// - Transactions. Begin(kWrite) waits (at most the lock timeout, then kZdbBusy) until no other
//   handle, in this process or another, holds a write transaction on the store, and keeps every
//   other writer out until Commit or Rollback; its reads see every commit made before it began.
//   Begin(kRead) takes a snapshot: commits of other handles stay unseen until it ends, and it never
//   waits for writers. A handle's cursors share its transaction and see its writes at once.
//   Savepoints nest inside a transaction. A write outside a transaction is not made: the common
//   code always runs writes in one.
// - Writes are atomic: Insert and Update change the record and the table's identifier counter
//   together or not at all, also inside a transaction, and a unique key that would be repeated
//   leaves the transaction usable (kZdbDuplicateKey, nothing written).
// - Runs (RowRun): the rows of a table from a place in the order of an index, records with equal
//   keys in position order. A run may read ahead; the common code keeps a run only while nothing
//   can have changed (inside a transaction, with no write of the handle in between), except that
//   a run must go on correctly after the handle deletes the row the run handed out last (SQLite
//   allows deleting a statement's current row while stepping it; a server run holds its batch).
// - Statuses from tavobj/engine/status.h, with the same meaning on every backend.
#ifndef TAVOBJ_ENGINE_BACKEND_H_
#define TAVOBJ_ENGINE_BACKEND_H_

#include <cstdint>
#include <map>
#include <memory>

#include "engine/catalogue.h"
#include "engine/value.h"
#include "tavobj/platform/types.h"

namespace engine {

class TableView;
struct ParsedTableEntry;

// One row of a store table as a backend returns it. Valid until the run that gave it moves on.
class Row {
 public:
  virtual std::int64_t Position() const = 0;
  // The value stored in `field`, read as a field of `type` reads it: an integer for integer and
  // boolean types, a real for floats, bytes (text without terminator) for the rest.
  virtual ValueView Field(DWORD field, BYTE type) const = 0;
  // The value stored in key field `field`, exactly as stored (see StoredValue).
  virtual ValueView Key(DWORD field) const = 0;
  // Every field of the row at once, each exactly as stored (as Key reads a key field), for a
  // reader of whole records. `values` holds one per field of the run's table; only the members
  // that a value's kind uses are written.
  virtual void StoredFields(ValueView* values) const = 0;

 protected:
  ~Row() = default;
};

// Where a run starts, and which way it goes.
enum class RunStart {
  kFirst,   // forward from the first row
  kLast,    // backward from the last row
  kAfter,   // forward from the row after the place (key, position)
  kBefore,  // backward from the row before the place
  kFrom,    // forward from the first row whose key equals the key sought; no row when none has it
  kAt,      // the row at a position, alone
};

struct RunRequest {
  const TableDef* table = nullptr;
  DWORD index = 0;                     // 0: position order
  RunStart start = RunStart::kFirst;
  const StoredValue* key = nullptr;    // kAfter/kBefore in an index: the place's key; kFrom: the key sought
  std::int64_t position = 0;           // kAfter/kBefore: the place's position; kAt: the position
  bool single = false;                 // the caller takes the first row only
};

// A cursor's run of rows. One per cursor; started again for each move that cannot go on.
class RowRun {
 public:
  virtual ~RowRun() = default;
  virtual WORD Start(const RunRequest& request) = 0;
  // The next row of the run: kZdbOk with *row set, kZdbEndOfTable when no row lies that way, or
  // the status of a failure.
  virtual WORD Next(const Row** row) = 0;
  // Drops what the run holds (open statements, rows read ahead).
  virtual void Stop() = 0;
};

enum class TransactionKind { kRead, kWrite };
enum class Savepoint { kCaller, kWrite };  // caller transactions; the store's own atomic writes
enum class SavepointStep { kSet, kRelease, kRollBackTo };

class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the store with kZdbOpen* flags. kZdbOk (a new store has an empty catalogue), or why
  // not; a store of someone else is never changed.
  virtual WORD Open(DWORD flags) = 0;
  // Called once the store has been recognised as one of this engine's (its catalogue read), before
  // any other use: the backend may now set the store up for work.
  virtual void Recognised() {}
  // Closes. The common code has ended every transaction first.
  virtual void Close() = 0;
  virtual void SetLockTimeout(DWORD milliseconds) = 0;

  // True while the backend holds a transaction that can go on (false once a failure has ended or
  // spoilt it).
  virtual bool InTransaction() const = 0;
  virtual WORD Begin(TransactionKind kind) = 0;
  // kZdbOk; kZdbCommitFailed when the work could not be committed (it is then rolled back), or
  // kZdbConnectionLost.
  virtual WORD Commit() = 0;
  // Ends whatever transaction is open, spoilt or not, keeping none of its work; nothing when none is.
  virtual WORD Rollback() = 0;
  virtual WORD Step(Savepoint savepoint, SavepointStep step) = 0;

  // The catalogue tables, cell by cell, for Catalogue::Load. Runs inside a transaction.
  virtual WORD ReadCatalogue(CatalogueRows* rows) = 0;
  // Writes a checked table entry: catalogue rows, the table and its indexes. Inside a write
  // transaction.
  virtual WORD WriteTable(const ParsedTableEntry& entry) = 0;
  // Validation: the medium's own integrity check, and one table against its catalogue entry.
  virtual WORD CheckStorage() = 0;
  virtual bool TableMatches(const TableDef& table, const std::map<DWORD, IndexDef>& indexes) = 0;

  virtual std::unique_ptr<RowRun> NewRun() = 0;
  // Adds the view's buffers as a new record; its position in *position.
  virtual WORD Insert(const TableView& view, std::int64_t* position) = 0;
  // Rewrites the record at `position` from the view's buffers; kZdbRecordDeleted when it is gone.
  // `keys_unchanged`: the record holds the values of the view's key fields already, so that the
  // backend may leave the key columns (and their indexes) as they are.
  virtual WORD Update(const TableView& view, std::int64_t position, bool keys_unchanged) = 0;
  // kZdbRecordDeleted when there is no record at `position`.
  virtual WORD Delete(const TableDef& table, std::int64_t position) = 0;
  virtual WORD Count(const TableDef& table, std::int64_t* count) = 0;

  // The identifier counter of a table. TakeId gives the next identifier and moves the counter on;
  // kZdbEndOfTable when it has run out (reached 0xFFFFFFFF).
  virtual WORD TakeId(const TableDef& table, DWORD* id) = 0;
  // The lowest identifier from 1 that no record holds in the table's identifier field.
  virtual WORD LowestFreeId(const TableDef& table, DWORD* id) = 0;
  virtual WORD ReadIdCounter(const TableDef& table, std::int64_t* next) = 0;
  virtual WORD SetIdCounter(const TableDef& table, std::int64_t next) = 0;

  // A setting of the store itself (its table zel_store), by key: the change mark. ReadSetting
  // gives kZdbKeyNotFound when the store has none; WriteSetting runs inside a write transaction.
  virtual WORD ReadSetting(const char* key, std::int64_t* value) = 0;
  virtual WORD WriteSetting(const char* key, std::int64_t value) = 0;
};

}  // namespace engine

#endif  // TAVOBJ_ENGINE_BACKEND_H_

// The record-store engine: the calls through which the store layer reads and writes a store.
//
// A store is one SQLite database file, or one schema of a database on a PostgreSQL server (a path
// that is a postgresql:// URI, see tavobj/engine/store_path.h); everything below holds for both.
// The engine keeps a catalogue of a store's tables, fields and indexes in tables of its own; each
// store table is one SQL table, each index a real SQL index.
//
// Handles and cursors. ZDBInit opens a store and returns a handle that is also the cursor of its
// current table; SchmOpenTable gives further cursors on the same store. All cursors of one store
// share one connection, so they see each other's writes at once. A cursor has its own current
// table, position and field value buffers; SchmGetFieldInfo hands out the buffers' descriptors.
// Records move through these buffers: skip, find, set and read copy a record into them; add and
// update write them to the table.
//
// Positions. A cursor moves in the order of the index it is given (0: record-position order).
// Records with equal keys follow each other in record-position order. A cursor whose record is
// deleted keeps its place, so that the next skip goes on after the deleted record. A skip or find
// that fails leaves the cursor before the first or after the last record (skip) or where it was
// (find). A record's position (ZDBRecordGet) never changes while the record exists.
//
// Locks. ZDBFileLock takes the write lock: a write transaction on the store, so that no other
// handle (in this or another process) can write until ZDBFileUnlock commits it. A lock's work is
// stored whole or not at all: when a write under it fails for want of space, an I/O error or a
// read-only medium, everything written under the lock is undone, later writes under it fail with
// kZdbCommitFailed, and so does ZDBFileUnlock; a commit that fails at the unlock returns
// kZdbCommitFailed as well. Once the lock has ended the store takes writes again. ZDBReadLock takes
// the read lock: a consistent snapshot that other handles' commits do not change until
// ZDBReadUnlock. Both nest within one handle (a count per kind); a read lock inside a write lock
// is granted at once; a write lock inside a read lock only is refused (kZdbLockConflict). A lock
// that cannot be had within the handle's lock timeout (default kZdbDefaultLockTimeoutMs) returns
// kZdbBusy; no call ever waits longer. Outside any lock each write is its own transaction.
// A process that ends without unlocking (a crash, SIGKILL) leaves the store as it was before its
// lock.
//
// Transactions. ZDBTransactionBegin/End are the caller's transactions: nested savepoints inside a
// lock or another transaction, and a write transaction of their own outside one. End with 0 undoes
// everything written since the matching Begin.
//
// Open flags. kZdbOpenReadOnly opens the store for reading only: writes, locks of the write kind
// and transactions return kZdbReadOnly; the file is never changed. kZdbOpenExclusive (the engine's
// open option 2) keeps the store to this handle from ZDBInit to ZDBDone: no other handle can read
// or write it meanwhile, and their ZDBInit fails with kZdbBusy after the bounded wait. The
// exclusive option needs write access: together with kZdbOpenReadOnly ZDBInit fails.
//
// Files. A path in the desktop grammar (D:\dir\file, \\server\share\file) is mapped to a host path
// through the platform's drive and share tables; a native path is taken as it is. A missing file
// (or an empty one) becomes a new store holding no tables (status kZdbNoTables). A file that is not
// a store of this engine is never written: ZDBInit fails and leaves it byte for byte as it was.
// On a file system mounted read-only a store opens for reading only (as immutable: nothing on the
// host can be writing it); a read-write open there fails with kZdbReadOnlyMedium.
//
// Servers. A store on a server is shared by every machine that reaches the server; its locks work
// between all of them as between the processes of one machine. A missing schema (or an empty one)
// becomes a new store; a schema that holds anything else is never written. A server that takes no
// writes (a standby, a database set read-only) is a read-only medium. When the server goes away,
// calls return kZdbConnectionLost from then on: the work of a lock not yet committed is lost (the
// server rolls it back), committed work is kept, and the handle is to be closed and the store
// opened again. A walk outside any lock asks the server once per record; take the read lock to walk.
//
// Threads. A store and its cursors belong to one thread at a time.
#ifndef TAVOBJ_ENGINE_ZELDB_H_
#define TAVOBJ_ENGINE_ZELDB_H_

#include <cstdint>

#include "tavobj/engine/schema_types.h"
#include "tavobj/engine/status.h"
#include "tavobj/platform/types.h"

// Open flags of ZDBInit.
constexpr DWORD kZdbOpenReadOnly = 1;
constexpr DWORD kZdbOpenExclusive = 2;
// The interface version that callers pass as ZDBInit's last argument.
constexpr DWORD kZdbInterfaceVersion = 1;

// ZDBRecordSkip modes.
constexpr int kZdbSkipNext = 1;
constexpr int kZdbSkipPrevious = 2;
constexpr int kZdbSkipFirst = 3;
constexpr int kZdbSkipLast = 4;
// ZDBRecordFind mode: the first record whose key equals the given key.
constexpr int kZdbFindEqual = 1;

constexpr DWORD kZdbDefaultLockTimeoutMs = 5000;
// ZDBUniqueIDGet's result when no identifier can be given (null handle, read-only store, ...).
constexpr DWORD kZdbNoUniqueId = 0xFFFFFFFF;

// A table named by number where a call takes a table name: numbers below 65536 are not pointers.
inline const char* ZdbTableNumber(WORD number) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(number));
}

// A store handle or a cursor. Callers read these members and never write them; the engine keeps
// them current for the cursor's current table. Only the engine creates and destroys handles.
struct ZELDB {
  const char* lpszTableName = nullptr;  // name of the current table; null when there is none
  WORD wDefaultIndex = 0;               // default index of the current table (see SchmSetCurrentTbl)
  DWORD dwNumFields = 0;                // fields of the current table
  DWORD dwNumIndexes = 0;               // indexes whose key is a field of the current table
  WORD wInitStatus = 0;                 // status of ZDBInit: kZdbOk or kZdbNoTables

 protected:
  ZELDB() = default;
  ZELDB(const ZELDB&) = delete;
  ZELDB& operator=(const ZELDB&) = delete;
  ~ZELDB() = default;
};

// Opens the store at `path` with kZdbOpen* `flags`. `reserved` is 0; `version` must be
// kZdbInterfaceVersion. Returns the handle (owned by the caller, freed by ZDBDone), or null on
// failure; ZDBInitError() then tells why. The handle's current table is the first table defined.
ZELDB* ZDBInit(DWORD reserved, const char* path, DWORD flags, DWORD version);
// The status that explains the calling thread's last failed ZDBInit (kZdbOk after a success).
WORD ZDBInitError();
// Closes the store of a handle from ZDBInit and frees the handle. Open caller transactions are
// rolled back; the work of a lock still held is committed. Cursors from SchmOpenTable stay
// allocated (free them with SchmCloseTable) but report kZdbInvalidHandle from then on.
// A cursor from SchmOpenTable is refused with kZdbBadArgument. kZdbCommitFailed when the work of a
// lock still held could not be committed (the handle is freed all the same).
WORD ZDBDone(ZELDB* handle);
// Checks the store: the file's integrity and the catalogue against the SQL tables and indexes.
// kZdbOk, or kZdbDamaged.
WORD ZDBValidateZelDB(ZELDB* handle);
// The longest time a lock, transaction or write of this store waits for another handle. The
// default is kZdbDefaultLockTimeoutMs; 0 means do not wait.
WORD ZDBSetLockTimeout(ZELDB* handle, DWORD milliseconds);

WORD ZDBTransactionBegin(ZELDB* handle);
// `commit` 1 keeps, 0 undoes what was written since the matching ZDBTransactionBegin.
WORD ZDBTransactionEnd(ZELDB* handle, int commit);
WORD ZDBFileLock(ZELDB* handle);
WORD ZDBFileUnlock(ZELDB* handle);
WORD ZDBReadLock(ZELDB* handle);
WORD ZDBReadUnlock(ZELDB* handle);

// Adds a table to the store: its catalogue rows, its SQL table, and an SQL index for each key
// field; the entry's index descriptors join the store's index catalogue first. All or nothing.
WORD SchmAddTableEntry(ZELDB* handle, const tagSCHMTBLENTRY* entry);
// Builds a name block (see tagSCHMTBLENTRY) from `count` names; a null name counts as empty.
// The block is allocated with new[] and owned by the caller (delete[]). `reserved1` and
// `reserved2` are 0.
WORD SchmLoadStrings(DWORD reserved1, char** block, DWORD* block_size, SCHMFLDSTRS names, DWORD reserved2,
                     DWORD count);
// Makes the named (or numbered, see ZdbTableNumber) table the cursor's current table and puts the
// cursor before its first record. The default index is the index of the table's first key field
// in field order, or 0 (record-position order) for a table without keys. `reserved` is 0.
WORD SchmSetCurrentTbl(ZELDB* handle, const char* table, DWORD reserved);
// A new cursor on the same store with `table` current, in *cursor (owned by the caller, freed by
// SchmCloseTable); *cursor is left unchanged on failure.
WORD SchmOpenTable(ZELDB* handle, const char* table, DWORD reserved, ZELDB** cursor);
// Frees a cursor from SchmOpenTable. A handle from ZDBInit is left alone (use ZDBDone).
void SchmCloseTable(ZELDB* cursor);
// The number of the table defined `ordinal`-th (from 0) in *number; kZdbNoTable past the last.
// Lets tools list a store's tables.
WORD SchmGetTableNumber(ZELDB* handle, DWORD ordinal, DWORD* number);
// Fills `index` with the descriptor of index `number` of the store's catalogue (number, key class,
// key type); kZdbBadIndex when the store has no such index. Lets tools show a store's indexes.
WORD SchmGetIndexInfo(ZELDB* handle, DWORD number, tagSCHMIDX* index);
// Fills `record` for field `field` of the current table; `size` is kSchmFieldRecordSize.
WORD SchmGetFieldInfo(ZELDB* cursor, DWORD field, tagSCHMFLDREC* record, DWORD size);

// Moves in the order of `index` (0: record-position order) and reads the record reached into the
// buffers. kZdbEndOfTable when no record lies that way.
WORD ZDBRecordSkip(ZELDB* cursor, DWORD index, int mode);
// Stands on the first record (in record-position order) whose key in `index` equals the key in
// `key` (`length` bytes, laid out as the key field's buffer) and reads it into the buffers.
WORD ZDBRecordFind(ZELDB* cursor, DWORD index, const void* key, int mode, DWORD length);
// Reads the current record into the buffers again.
WORD ZDBRecordRead(ZELDB* cursor);
// Adds the buffers as a new record and stands on it.
WORD ZDBRecordAdd(ZELDB* cursor);
// Rewrites the current record from the buffers.
WORD ZDBRecordUpdate(ZELDB* cursor);
// Deletes the current record; the cursor keeps its place.
WORD ZDBRecordDelete(ZELDB* cursor);
// The position of the current record (from 1), or 0 when the cursor stands on none.
DWORD ZDBRecordGet(ZELDB* cursor);
// Stands on the record at `position` and reads it into the buffers.
WORD ZDBRecordSet(ZELDB* cursor, DWORD position);
// A new identifier for the current table, from a persisted counter that starts at 1, never gives
// 0 or 0xFFFFFFFF and moves past any larger value written into the table's identifier field (its
// first class-1 integer key). kZdbNoUniqueId when none can be given.
DWORD ZDBUniqueIDGet(ZELDB* cursor);
// The number of records in the current table (0 when it cannot be counted).
DWORD ZDBTblRecordCount(ZELDB* cursor);

// The store's change mark: the time (seconds since 1 January 1970, UTC) of the last change that a
// caller marked. A store on a server keeps it inside the store, where every machine reads it, in
// place of the marker file that processes of one machine read beside a store file. 0 when never
// marked. Setting it is a write (kZdbReadOnly on a read-only handle).
WORD ZDBSetChangeMark(ZELDB* handle, DWORD time);
WORD ZDBGetChangeMark(ZELDB* handle, DWORD* time);

// Copies every table of `source` (definitions, records in position order, identifier counters)
// into `destination`, which must hold no tables and be open for writing; the stores may be of
// different backends. The copy is one transaction of the destination: on a failure it holds no
// table of the copy. The source is read under its read lock. The number of records copied in
// *records (may be null). kZdbTableExists when the destination holds tables.
WORD ZDBCopyStore(ZELDB* source, ZELDB* destination, DWORD* records);

#endif  // TAVOBJ_ENGINE_ZELDB_H_

// Status values of the record-store engine (zeldb.h).
//
// Every engine call that reports a status returns one of these 16-bit values. 0 is success and 22
// means "the store holds no tables yet"; every other value is this engine's own.
#ifndef TAVOBJ_ENGINE_STATUS_H_
#define TAVOBJ_ENGINE_STATUS_H_

#include "tavobj/platform/types.h"

constexpr WORD kZdbOk = 0;                 // success
constexpr WORD kZdbInvalidHandle = 1;      // null handle, or a cursor whose store was closed
constexpr WORD kZdbBadArgument = 2;        // an argument is out of range (mode, size, key length, ...)
constexpr WORD kZdbNoTable = 3;            // no such table, or the handle has no current table
constexpr WORD kZdbBadIndex = 4;           // the index number is not an index of the current table
constexpr WORD kZdbEndOfTable = 5;         // a skip found no record in that direction
constexpr WORD kZdbKeyNotFound = 6;        // a find found no record with the key, or a set none at the position
constexpr WORD kZdbNoCurrentRecord = 7;    // the cursor stands on no record (before first, after last)
constexpr WORD kZdbRecordDeleted = 8;      // the current record is no longer in the table
constexpr WORD kZdbDuplicateKey = 9;       // a unique (class 1) key would be repeated; nothing written
constexpr WORD kZdbReadOnly = 10;          // the store was opened read-only
constexpr WORD kZdbBusy = 11;              // another handle holds the store; the bounded wait ran out
constexpr WORD kZdbNotLocked = 12;         // an unlock without a matching lock
constexpr WORD kZdbLockConflict = 13;      // a write lock or transaction asked for under a read lock
constexpr WORD kZdbNoTransaction = 14;     // a transaction end without a transaction
constexpr WORD kZdbBadDefinition = 15;     // a table entry, field or index descriptor is malformed
constexpr WORD kZdbTableExists = 16;       // a table or index with that number or name exists
constexpr WORD kZdbDamaged = 17;           // the store fails validation (catalogue or file damaged)
constexpr WORD kZdbIoError = 18;           // the store could not be read or written (I/O error)
constexpr WORD kZdbNotAStore = 19;         // ZDBInit: the file (or schema) exists but is not a store of this engine
constexpr WORD kZdbCannotOpen = 20;        // ZDBInit: the store cannot be opened or created (server unreachable,
                                           // login refused, no such database, no right to create it)
constexpr WORD kZdbNewerFormat = 21;       // ZDBInit: the store was written by a newer engine
constexpr WORD kZdbNoTables = 22;          // the store holds no tables yet
constexpr WORD kZdbCommitFailed = 23;      // a write lock's or transaction's work could not be committed
                                           // (disk full, I/O error, read-only medium): none of it is stored
constexpr WORD kZdbReadOnlyMedium = 24;    // ZDBInit: the store's medium is read-only; open it read-only
constexpr WORD kZdbDiskFull = 25;          // a write found no space left; nothing of it was stored
constexpr WORD kZdbMarkerFailed = 26;      // the change marker beside the store could not be written
constexpr WORD kZdbConnectionLost = 27;    // the connection to the store's server was lost (the server went away)
constexpr WORD kZdbNeedsSharedFiles = 28;  // ZDBInit: a reader who cannot write the store's folder finds no
                                           // write-ahead log and index beside it; a writer's open makes them

// A short English description of `status`, for logs and tools; never null.
const char* ZDBStatusText(WORD status);

#endif  // TAVOBJ_ENGINE_STATUS_H_

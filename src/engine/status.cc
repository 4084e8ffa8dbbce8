#include "tavobj/engine/status.h"

const char* ZDBStatusText(WORD status) {
  switch (status) {
    case kZdbOk:
      return "success";
    case kZdbInvalidHandle:
      return "no open store behind the handle";
    case kZdbBadArgument:
      return "an argument is out of range";
    case kZdbNoTable:
      return "no such table, or no current table";
    case kZdbBadIndex:
      return "the index is not an index of the current table";
    case kZdbEndOfTable:
      return "no record lies in that direction";
    case kZdbKeyNotFound:
      return "no record has that key or position";
    case kZdbNoCurrentRecord:
      return "the cursor stands on no record";
    case kZdbRecordDeleted:
      return "the current record is no longer in the table";
    case kZdbDuplicateKey:
      return "a unique key would be repeated";
    case kZdbReadOnly:
      return "the store is open for reading only";
    case kZdbBusy:
      return "another handle holds the store";
    case kZdbNotLocked:
      return "no lock of that kind is held";
    case kZdbLockConflict:
      return "a write was asked for under a read lock";
    case kZdbNoTransaction:
      return "no transaction is open";
    case kZdbBadDefinition:
      return "the table definition is malformed";
    case kZdbTableExists:
      return "a table or index with that number or name exists";
    case kZdbDamaged:
      return "the store is damaged";
    case kZdbIoError:
      return "the store could not be read or written";
    case kZdbNotAStore:
      return "the file or schema is not a record store";
    case kZdbCannotOpen:
      return "the store cannot be opened or created (no such file or server, or no access)";
    case kZdbNewerFormat:
      return "the store was written by a newer version";
    case kZdbNoTables:
      return "the store holds no tables yet";
    case kZdbCommitFailed:
      return "the changes could not be committed (disk full, I/O error or read-only medium); none of them is stored";
    case kZdbReadOnlyMedium:
      return "the store lies on a read-only medium and can only be opened for reading";
    case kZdbNeedsSharedFiles:
      return "the store's log and index files are missing beside it and its folder cannot be written: "
             "open the store once for writing to make them";
    case kZdbDiskFull:
      return "the disk is full; nothing of the write was stored";
    case kZdbMarkerFailed:
      return "the change marker beside the store could not be written";
    case kZdbConnectionLost:
      return "the connection to the store's server was lost; work not yet committed is not stored";
    default:
      return "unknown status";
  }
}

// What lies at a store path before the engine opens it with SQLite. The probe reads the first
// bytes with plain read(2) and never writes, so a file that is not a store is left untouched.
#ifndef TAVOBJ_ENGINE_SQLITE_STORE_FILE_H_
#define TAVOBJ_ENGINE_SQLITE_STORE_FILE_H_

#include <string>

namespace engine {

enum class StoreFile {
  kMissing,     // nothing at the path
  kEmpty,       // a regular file of 0 bytes
  kStore,       // an SQLite database marked with the engine's application id
  kForeign,     // anything else: another database, a text file, random bytes, a folder
  kUnreadable,  // the path could not be examined (permissions, I/O error)
};

StoreFile ProbeStoreFile(const std::string& host_path);

// True when the file system that holds `host_path` (for a missing file: its folder) is mounted
// read-only, so that nothing on this host can be writing the file.
bool IsOnReadOnlyMedium(const std::string& host_path);

// True when a store in write-ahead-log mode lacks its log or the log's shared index beside it, and
// the caller may not make them in its folder: SQLite can then not read it consistently, since
// only those files tell a reader what a writer is doing. (Writers of this engine keep both.)
bool ReaderLacksSharedFiles(const std::string& host_path);

// True when a write-ahead log with content lies beside the store at `host_path`: changes that an
// immutable open, which reads the store file alone, would not see.
bool HasPendingLog(const std::string& host_path);

// The SQLite URI that opens the store at `host_path` as immutable: without locks and without
// looking for changes, as a file on a read-only medium can be read.
std::string ImmutableUri(const std::string& host_path);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_STORE_FILE_H_

// What lies at a store path before the engine opens it with SQLite. The probe reads the first
// bytes with plain read(2) and never writes, so a file that is not a store is left untouched.
#ifndef TAVOBJ_ENGINE_STORE_FILE_H_
#define TAVOBJ_ENGINE_STORE_FILE_H_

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

}  // namespace engine

#endif  // TAVOBJ_ENGINE_STORE_FILE_H_

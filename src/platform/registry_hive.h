// Hive: one registry hive file, a tree of keys with values in one SQLite database.
//
// The file holds two tables: keys (id, parent, name, class, last write time) and key_values (key,
// name, type, data); names compare without regard to ASCII case. The hive's root key has the id
// kRootKey. A file is a hive when its SQLite application id and schema version are ours; anything
// else is refused and never written. An empty file (a creation that was interrupted) becomes a new
// hive.
//
// Every operation is one SQLite transaction (writes take the write lock at once), so several
// processes may share a file; a lock that cannot be had within the busy timeout gives ERROR_BUSY.
// A Hive is safe to use from several threads. Operations on a key id that no longer exists give
// ERROR_KEY_DELETED. Results are the platform's registry result codes.
#ifndef TAVOBJ_PLATFORM_REGISTRY_HIVE_H_
#define TAVOBJ_PLATFORM_REGISTRY_HIVE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/registry_service.h"
#include "tavobj/platform/registry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// A subkey path split into its key names.
typedef std::vector<std::string> KeyPath;

// Splits `text` at "\" into key names. Null or empty gives no names; one trailing "\" is allowed.
// A leading "\" or an empty name in the middle gives ERROR_BAD_PATHNAME, a name longer than
// kRegMaxKeyNameLength ERROR_INVALID_PARAMETER.
LONG ParseKeyPath(const char* text, KeyPath* path);

class Hive {
 public:
  static constexpr std::int64_t kRootKey = 1;
  // Milliseconds a call waits for another process's lock before it gives ERROR_BUSY.
  static constexpr int kBusyTimeoutMs = 10000;

  // Opens the hive file at `path`. A missing file is created when `may_create` is true and the
  // folder is writable (else ERROR_FILE_NOT_FOUND, or ERROR_ACCESS_DENIED when `may_create`). A file
  // the caller may not write is opened read-only (writable() false). A file that is not a hive gives
  // ERROR_NOT_REGISTRY_FILE, a damaged hive ERROR_BADDB; neither is changed. A symbolic link at
  // `path` is not followed: ERROR_NOT_REGISTRY_FILE.
  static LONG Open(const std::string& path, bool may_create, std::unique_ptr<Hive>* hive);

  ~Hive();
  Hive(const Hive&) = delete;
  Hive& operator=(const Hive&) = delete;

  const std::string& path() const { return path_; }
  bool writable() const { return writable_; }

  // Finds the key `path` below `base`: ERROR_FILE_NOT_FOUND when a level is missing.
  LONG FindKey(std::int64_t base, const KeyPath& path, std::int64_t* key);
  // Finds or creates the key `path` below `base`, creating missing levels with `key_class`.
  // *created tells whether the last level was new.
  LONG CreateKey(std::int64_t base, const KeyPath& path, const std::string& key_class, std::int64_t* key,
                 bool* created);
  // Deletes the key `path` below `base` (empty: `base` itself) with its values. A key with subkeys,
  // or the hive's root key, is not deleted: ERROR_ACCESS_DENIED.
  LONG DeleteKey(std::int64_t base, const KeyPath& path);
  // Checks that `key` still exists.
  LONG CheckKey(std::int64_t key);

  // Empty `name`: the default value. `size` is at most kRegMaxValueSize.
  LONG SetValue(std::int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size);
  LONG GetValue(std::int64_t key, const std::string& name, DWORD* type, std::string* data);
  LONG DeleteValue(std::int64_t key, const std::string& name);

  // The subkey at `index` in name order; ERROR_NO_MORE_ITEMS past the last.
  LONG EnumKey(std::int64_t key, DWORD index, std::string* name, std::string* key_class,
               std::uint64_t* last_write_time);
  // The value at `index` in the order values were first set; ERROR_NO_MORE_ITEMS past the last.
  LONG EnumValue(std::int64_t key, DWORD index, std::string* name, DWORD* type, std::string* data);
  LONG GetInfo(std::int64_t key, RegKeyInfo* info, std::string* key_class);

  // Writes a consistent copy of the whole hive to a new file at `path` (which must not exist).
  LONG CopyTo(const std::string& path);

  // Now as a FILETIME number.
  static std::uint64_t Now();

 private:
  class Transaction;
  class Statement;

  Hive(const std::string& path, sqlite3* db, bool writable);
  LONG Identify();
  LONG Initialize();
  // Maps a SQLite result to a registry result; remembers that the file is damaged.
  LONG Fail(int sqlite_result);
  sqlite3_stmt* Prepare(const char* sql);
  // Checks that the hive may be read (or, `write`, written), begins `transaction` and checks that
  // `key` exists. The caller holds mutex_.
  LONG Start(Transaction* transaction, bool write, std::int64_t key);
  LONG KeyExists(std::int64_t key);
  LONG Lookup(std::int64_t base, const KeyPath& path, std::int64_t* key);
  LONG Touch(std::int64_t key);

  const std::string path_;
  sqlite3* const db_;
  const bool writable_;
  bool damaged_ = false;
  std::mutex mutex_;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;
};

// One way in which two hives differ, as CompareHives finds it.
struct HiveDifference {
  enum Kind { kKeyAdded, kKeyRemoved, kValueAdded, kValueChanged, kValueRemoved };
  Kind kind = kKeyAdded;
  std::string key;         // the key's path from the hive's root, levels joined by "\"
  std::string value_name;  // the value kinds: its name, empty for the default value
  DWORD type = 0;          // kValueAdded, kValueChanged: the value's type in `after`
  std::string data;        // ... and its data
  DWORD before_type = 0;   // kValueChanged, kValueRemoved: its type in `before`
};

// Tells `observer` how `after` differs from `before`, key by key in name order: keys added (each
// level) and removed (only the top one), and values added, changed and removed. A key's class
// and write time are not compared. The first error that a read gives stops the walk and is
// returned.
LONG CompareHives(Hive* before, Hive* after, const std::function<void(const HiveDifference&)>& observer);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_REGISTRY_HIVE_H_

#include "platform/registry_hive.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <ctime>

namespace platform {

namespace {

// "TAVR" in the SQLite header marks a hive; the schema version follows in user_version.
constexpr std::int64_t kApplicationId = 0x54415652;
constexpr std::int64_t kSchemaVersion = 1;

// Seconds between 1601-01-01 and 1970-01-01, in 100-nanosecond ticks.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

const char kSchema[] =
    "CREATE TABLE keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  class TEXT NOT NULL,"
    "  last_write INTEGER NOT NULL,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE key_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));"
    // Entries of one key in rowid order: the order their values were first set.
    "CREATE INDEX key_values_in_order ON key_values(key);"
    "PRAGMA application_id = 1413568082;"  // kApplicationId
    "PRAGMA user_version = 1;";             // kSchemaVersion

static_assert(kApplicationId == 1413568082, "kSchema spells the application id out");

// True when the effective user may write `path` (a file or a folder).
bool CanWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

LONG ParseKeyPath(const char* text, KeyPath* path) {
  path->clear();
  if (!text || !*text) return ERROR_SUCCESS;
  if (*text == '\\') return ERROR_BAD_PATHNAME;
  std::string name;
  for (const char* p = text;; ++p) {
    if (*p == '\\' || *p == '\0') {
      if (name.empty()) {
        if (*p == '\0') break;  // one trailing separator; a second one failed on the way here
        return ERROR_BAD_PATHNAME;
      }
      if (name.size() > kRegMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      path->push_back(name);
      name.clear();
      if (*p == '\0') break;
    } else {
      name += *p;
    }
  }
  return ERROR_SUCCESS;
}

// A cached statement, reset and unbound when the scope ends.
class Hive::Statement {
 public:
  Statement(Hive* hive, const char* sql) : stmt_(hive->Prepare(sql)) {}
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return stmt_ != nullptr; }
  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindBytes(int index, const BYTE* data, DWORD size) {
    // A null pointer would bind SQL NULL; an empty value is an empty blob.
    static const BYTE kNothing = 0;
    sqlite3_bind_blob(stmt_, index, size ? data : &kNothing, static_cast<int>(size), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(stmt_); }
  std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Bytes(int column) {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
  }

 private:
  sqlite3_stmt* stmt_;
};

// One SQLite transaction, rolled back unless committed.
class Hive::Transaction {
 public:
  explicit Transaction(Hive* hive) : db_(hive->db_) {}
  ~Transaction() {
    if (active_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // A write transaction takes the write lock at once, so that it never has to upgrade a read lock.
  int Begin(bool write) {
    int result = sqlite3_exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
    active_ = result == SQLITE_OK;
    return result;
  }
  int Commit() {
    int result = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) active_ = false;
    return result;
  }

 private:
  sqlite3* db_;
  bool active_ = false;
};

Hive::Hive(const std::string& path, sqlite3* db, bool writable) : path_(path), db_(db), writable_(writable) {}

Hive::~Hive() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

std::uint64_t Hive::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return kUnixEpochAsFileTime + static_cast<std::uint64_t>(now.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(now.tv_nsec) / 100;
}

LONG Hive::Open(const std::string& path, bool may_create, std::unique_ptr<Hive>* hive) {
  hive->reset();
  std::string folder = FolderOf(path);
  struct stat info {};
  int flags;
  bool writable;
  // A hive file is never reached through a symbolic link: the user's hive lies in a folder the user
  // controls, and a link there must not lead a writer to another file.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
    if (!may_create) return ERROR_FILE_NOT_FOUND;
    if (!CanWrite(folder)) return ERROR_ACCESS_DENIED;
    flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    writable = true;
  } else {
    if (!S_ISREG(info.st_mode)) return ERROR_NOT_REGISTRY_FILE;
    // SQLite writes its journal beside the file, so writing needs the folder too.
    writable = CanWrite(path) && CanWrite(folder);
    flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  }
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_close_v2(db);
    return result == SQLITE_CANTOPEN ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::unique_ptr<Hive> opened(new Hive(path, db, writable));
  LONG code = opened->Identify();
  if (code != ERROR_SUCCESS) return code;
  *hive = std::move(opened);
  return ERROR_SUCCESS;
}

// Reads the header marks; an empty file becomes a hive, a hive is checked, anything else refused.
LONG Hive::Identify() {
  std::int64_t application_id = 0, pages = 0;
  {
    Statement read_id(this, "PRAGMA application_id");
    if (!read_id.prepared()) return Fail(sqlite3_errcode(db_));
    int result = read_id.Step();
    if (result != SQLITE_ROW) return Fail(result);
    application_id = read_id.Int(0);
  }
  if (application_id != kApplicationId) {
    Statement count(this, "PRAGMA page_count");
    if (!count.prepared()) return Fail(sqlite3_errcode(db_));
    int result = count.Step();
    if (result != SQLITE_ROW) return Fail(result);
    pages = count.Int(0);
    if (application_id != 0 || pages != 0) return ERROR_NOT_REGISTRY_FILE;
    if (!writable_) return ERROR_NOT_REGISTRY_FILE;
    return Initialize();
  }
  {
    Statement version(this, "PRAGMA user_version");
    if (!version.prepared() || version.Step() != SQLITE_ROW) return ERROR_BADDB;
    if (version.Int(0) != kSchemaVersion) return ERROR_NOT_REGISTRY_FILE;
  }
  {
    Statement check(this, "PRAGMA quick_check(1)");
    if (!check.prepared() || check.Step() != SQLITE_ROW || check.Bytes(0) != "ok") {
      damaged_ = true;
      return ERROR_BADDB;
    }
  }
  Statement root(this, "SELECT count(*) FROM keys WHERE id = 1 AND parent = 0");
  if (!root.prepared() || root.Step() != SQLITE_ROW || root.Int(0) != 1) {
    damaged_ = true;
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

// Writes the schema into an empty file. Another process may be doing the same: the write lock
// decides, and the loser finds a hive.
LONG Hive::Initialize() {
  Transaction transaction(this);
  if (int result = transaction.Begin(true)) return Fail(result);
  std::int64_t application_id = 0, objects = 0;
  {
    Statement read_id(this, "PRAGMA application_id");
    if (!read_id.prepared() || read_id.Step() != SQLITE_ROW) return Fail(sqlite3_errcode(db_));
    application_id = read_id.Int(0);
    Statement count(this, "SELECT count(*) FROM sqlite_master");
    if (!count.prepared() || count.Step() != SQLITE_ROW) return Fail(sqlite3_errcode(db_));
    objects = count.Int(0);
  }
  if (application_id == 0 && objects == 0) {
    if (int result = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) return Fail(result);
    Statement root(this, "INSERT INTO keys(id, parent, name, class, last_write) VALUES(1, 0, '', '', ?1)");
    if (!root.prepared()) return Fail(sqlite3_errcode(db_));
    root.Bind(1, static_cast<std::int64_t>(Now()));
    if (int result = root.Step(); result != SQLITE_DONE) return Fail(result);
  } else if (application_id != kApplicationId) {
    return ERROR_NOT_REGISTRY_FILE;
  }
  if (int result = transaction.Commit()) return Fail(result);
  return ERROR_SUCCESS;
}

LONG Hive::Fail(int sqlite_result) {
  switch (sqlite_result & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_BADDB;  // a statement gave fewer or other rows than the schema promises
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOTADB:
      damaged_ = true;
      return ERROR_NOT_REGISTRY_FILE;
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // a statement of ours that does not fit the file: the schema is not ours
      damaged_ = true;
      return ERROR_BADDB;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

sqlite3_stmt* Hive::Prepare(const char* sql) {
  for (auto& [cached_sql, stmt] : statements_) {
    if (cached_sql == sql) return stmt;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  statements_.emplace_back(sql, stmt);
  return stmt;
}

LONG Hive::KeyExists(std::int64_t key) {
  Statement find(this, "SELECT 1 FROM keys WHERE id = ?1");
  if (!find.prepared()) return Fail(sqlite3_errcode(db_));
  find.Bind(1, key);
  int result = find.Step();
  if (result == SQLITE_ROW) return ERROR_SUCCESS;
  return result == SQLITE_DONE ? ERROR_KEY_DELETED : Fail(result);
}

LONG Hive::Start(Transaction* transaction, bool write, std::int64_t key) {
  if (damaged_) return ERROR_BADDB;
  if (write && !writable_) return ERROR_ACCESS_DENIED;
  if (int result = transaction->Begin(write)) return Fail(result);
  return KeyExists(key);
}

LONG Hive::Lookup(std::int64_t base, const KeyPath& path, std::int64_t* key) {
  std::int64_t current = base;
  for (const std::string& name : path) {
    Statement find(this, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    if (!find.prepared()) return Fail(sqlite3_errcode(db_));
    find.Bind(1, current);
    find.Bind(2, name);
    int result = find.Step();
    if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (result != SQLITE_ROW) return Fail(result);
    current = find.Int(0);
  }
  *key = current;
  return ERROR_SUCCESS;
}

LONG Hive::Touch(std::int64_t key) {
  Statement touch(this, "UPDATE keys SET last_write = ?1 WHERE id = ?2");
  if (!touch.prepared()) return Fail(sqlite3_errcode(db_));
  touch.Bind(1, static_cast<std::int64_t>(Now()));
  touch.Bind(2, key);
  int result = touch.Step();
  return result == SQLITE_DONE ? ERROR_SUCCESS : Fail(result);
}

LONG Hive::FindKey(std::int64_t base, const KeyPath& path, std::int64_t* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, false, base)) return code;
  return Lookup(base, path, key);
}

LONG Hive::CheckKey(std::int64_t key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (damaged_) return ERROR_BADDB;
  return KeyExists(key);
}

LONG Hive::CreateKey(std::int64_t base, const KeyPath& path, const std::string& key_class, std::int64_t* key,
                     bool* created) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, true, base)) return code;
  std::int64_t current = base;
  bool last_created = false;
  for (const std::string& name : path) {
    std::int64_t child = 0;
    LONG code = Lookup(current, KeyPath{name}, &child);
    if (code == ERROR_FILE_NOT_FOUND) {
      Statement insert(this, "INSERT INTO keys(parent, name, class, last_write) VALUES(?1, ?2, ?3, ?4)");
      if (!insert.prepared()) return Fail(sqlite3_errcode(db_));
      insert.Bind(1, current);
      insert.Bind(2, name);
      insert.Bind(3, key_class);
      insert.Bind(4, static_cast<std::int64_t>(Now()));
      if (int result = insert.Step(); result != SQLITE_DONE) return Fail(result);
      child = sqlite3_last_insert_rowid(db_);
      if (LONG touched = Touch(current)) return touched;
      last_created = true;
    } else if (code != ERROR_SUCCESS) {
      return code;
    } else {
      last_created = false;
    }
    current = child;
  }
  if (int result = transaction.Commit()) return Fail(result);
  *key = current;
  *created = last_created;
  return ERROR_SUCCESS;
}

LONG Hive::DeleteKey(std::int64_t base, const KeyPath& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, true, base)) return code;
  std::int64_t key = 0;
  if (LONG code = Lookup(base, path, &key)) return code;
  if (key == kRootKey) return ERROR_ACCESS_DENIED;
  {
    Statement children(this, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
    if (!children.prepared()) return Fail(sqlite3_errcode(db_));
    children.Bind(1, key);
    int result = children.Step();
    if (result == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (result != SQLITE_DONE) return Fail(result);
  }
  std::int64_t parent = 0;
  {
    Statement read_parent(this, "SELECT parent FROM keys WHERE id = ?1");
    if (!read_parent.prepared()) return Fail(sqlite3_errcode(db_));
    read_parent.Bind(1, key);
    if (int result = read_parent.Step(); result != SQLITE_ROW) return Fail(result);
    parent = read_parent.Int(0);
  }
  {
    Statement values(this, "DELETE FROM key_values WHERE key = ?1");
    if (!values.prepared()) return Fail(sqlite3_errcode(db_));
    values.Bind(1, key);
    if (int result = values.Step(); result != SQLITE_DONE) return Fail(result);
  }
  {
    Statement remove(this, "DELETE FROM keys WHERE id = ?1");
    if (!remove.prepared()) return Fail(sqlite3_errcode(db_));
    remove.Bind(1, key);
    if (int result = remove.Step(); result != SQLITE_DONE) return Fail(result);
  }
  if (LONG code = Touch(parent)) return code;
  if (int result = transaction.Commit()) return Fail(result);
  return ERROR_SUCCESS;
}

LONG Hive::SetValue(std::int64_t key, const std::string& name, DWORD type, const BYTE* data, DWORD size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, true, key)) return code;
  {
    Statement upsert(this,
                     "INSERT INTO key_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!upsert.prepared()) return Fail(sqlite3_errcode(db_));
    upsert.Bind(1, key);
    upsert.Bind(2, name);
    upsert.Bind(3, static_cast<std::int64_t>(type));
    upsert.BindBytes(4, data, size);
    if (int result = upsert.Step(); result != SQLITE_DONE) return Fail(result);
  }
  if (LONG code = Touch(key)) return code;
  if (int result = transaction.Commit()) return Fail(result);
  return ERROR_SUCCESS;
}

LONG Hive::GetValue(std::int64_t key, const std::string& name, DWORD* type, std::string* data) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, false, key)) return code;
  Statement read(this, "SELECT type, data FROM key_values WHERE key = ?1 AND name = ?2");
  if (!read.prepared()) return Fail(sqlite3_errcode(db_));
  read.Bind(1, key);
  read.Bind(2, name);
  int result = read.Step();
  if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (result != SQLITE_ROW) return Fail(result);
  *type = static_cast<DWORD>(read.Int(0));
  *data = read.Bytes(1);
  return ERROR_SUCCESS;
}

LONG Hive::DeleteValue(std::int64_t key, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, true, key)) return code;
  {
    Statement remove(this, "DELETE FROM key_values WHERE key = ?1 AND name = ?2");
    if (!remove.prepared()) return Fail(sqlite3_errcode(db_));
    remove.Bind(1, key);
    remove.Bind(2, name);
    if (int result = remove.Step(); result != SQLITE_DONE) return Fail(result);
    if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
  }
  if (LONG code = Touch(key)) return code;
  if (int result = transaction.Commit()) return Fail(result);
  return ERROR_SUCCESS;
}

LONG Hive::EnumKey(std::int64_t key, DWORD index, std::string* name, std::string* key_class,
                   std::uint64_t* last_write_time) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, false, key)) return code;
  Statement read(this, "SELECT name, class, last_write FROM keys WHERE parent = ?1 ORDER BY name LIMIT 1 OFFSET ?2");
  if (!read.prepared()) return Fail(sqlite3_errcode(db_));
  read.Bind(1, key);
  read.Bind(2, static_cast<std::int64_t>(index));
  int result = read.Step();
  if (result == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (result != SQLITE_ROW) return Fail(result);
  *name = read.Bytes(0);
  *key_class = read.Bytes(1);
  *last_write_time = static_cast<std::uint64_t>(read.Int(2));
  return ERROR_SUCCESS;
}

LONG Hive::EnumValue(std::int64_t key, DWORD index, std::string* name, DWORD* type, std::string* data) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, false, key)) return code;
  Statement read(this, "SELECT name, type, data FROM key_values WHERE key = ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
  if (!read.prepared()) return Fail(sqlite3_errcode(db_));
  read.Bind(1, key);
  read.Bind(2, static_cast<std::int64_t>(index));
  int result = read.Step();
  if (result == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
  if (result != SQLITE_ROW) return Fail(result);
  *name = read.Bytes(0);
  *type = static_cast<DWORD>(read.Int(1));
  *data = read.Bytes(2);
  return ERROR_SUCCESS;
}

LONG Hive::GetInfo(std::int64_t key, RegKeyInfo* info, std::string* key_class) {
  std::lock_guard<std::mutex> lock(mutex_);
  Transaction transaction(this);
  if (LONG code = Start(&transaction, false, key)) return code;
  {
    Statement own(this, "SELECT class, last_write FROM keys WHERE id = ?1");
    if (!own.prepared()) return Fail(sqlite3_errcode(db_));
    own.Bind(1, key);
    int result = own.Step();
    if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (result != SQLITE_ROW) return Fail(result);
    *key_class = own.Bytes(0);
    info->last_write_time = static_cast<std::uint64_t>(own.Int(1));
  }
  {
    Statement subkeys(this,
                      "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                      "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?1");
    if (!subkeys.prepared()) return Fail(sqlite3_errcode(db_));
    subkeys.Bind(1, key);
    if (int result = subkeys.Step(); result != SQLITE_ROW) return Fail(result);
    info->subkeys = static_cast<DWORD>(subkeys.Int(0));
    info->max_subkey_length = static_cast<DWORD>(subkeys.Int(1));
    info->max_class_length = static_cast<DWORD>(subkeys.Int(2));
  }
  Statement values(this,
                   "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                   "coalesce(max(length(data)), 0) FROM key_values WHERE key = ?1");
  if (!values.prepared()) return Fail(sqlite3_errcode(db_));
  values.Bind(1, key);
  if (int result = values.Step(); result != SQLITE_ROW) return Fail(result);
  info->values = static_cast<DWORD>(values.Int(0));
  info->max_value_name_length = static_cast<DWORD>(values.Int(1));
  info->max_value_size = static_cast<DWORD>(values.Int(2));
  return ERROR_SUCCESS;
}

LONG Hive::CopyTo(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return ERROR_ALREADY_EXISTS;
  sqlite3* copy = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                               nullptr);
  if (result == SQLITE_OK) {
    std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (!backup) {
      result = sqlite3_errcode(copy);
    } else {
      result = sqlite3_backup_step(backup, -1);
      const int finished = sqlite3_backup_finish(backup);
      result = result == SQLITE_DONE ? finished : result;
    }
  }
  sqlite3_close_v2(copy);
  return result == SQLITE_OK ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The subkeys of `key` by their lowered names (names compare without regard to case).
LONG SubkeysOf(Hive* hive, std::int64_t key, std::map<std::string, std::string>* names) {
  std::string name, key_class;
  std::uint64_t written = 0;
  for (DWORD index = 0;; ++index) {
    const LONG code = hive->EnumKey(key, index, &name, &key_class, &written);
    if (code == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (code != ERROR_SUCCESS) return code;
    (*names)[Lowered(name)] = name;
  }
}

struct HiveValue {
  std::string name;
  DWORD type = 0;
  std::string data;
};

LONG ValuesOf(Hive* hive, std::int64_t key, std::map<std::string, HiveValue>* values) {
  for (DWORD index = 0;; ++index) {
    HiveValue value;
    const LONG code = hive->EnumValue(key, index, &value.name, &value.type, &value.data);
    if (code == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (code != ERROR_SUCCESS) return code;
    (*values)[Lowered(value.name)] = value;
  }
}

// Compares the key `path` (found as `before_key` and `after_key`; 0 where it is missing).
LONG CompareKeys(Hive* before, std::int64_t before_key, Hive* after, std::int64_t after_key, const std::string& path,
                 const std::function<void(const HiveDifference&)>& observer) {
  std::map<std::string, HiveValue> old_values, new_values;
  if (before_key) {
    if (LONG code = ValuesOf(before, before_key, &old_values)) return code;
  }
  if (LONG code = ValuesOf(after, after_key, &new_values)) return code;
  for (const auto& [lowered, value] : new_values) {
    auto old = old_values.find(lowered);
    if (old != old_values.end() && old->second.type == value.type && old->second.data == value.data) continue;
    HiveDifference difference;
    difference.kind = old == old_values.end() ? HiveDifference::kValueAdded : HiveDifference::kValueChanged;
    difference.key = path;
    difference.value_name = value.name;
    difference.type = value.type;
    difference.data = value.data;
    if (old != old_values.end()) difference.before_type = old->second.type;
    observer(difference);
  }
  for (const auto& [lowered, value] : old_values) {
    if (new_values.count(lowered)) continue;
    HiveDifference difference;
    difference.kind = HiveDifference::kValueRemoved;
    difference.key = path;
    difference.value_name = value.name;
    difference.before_type = value.type;
    observer(difference);
  }
  std::map<std::string, std::string> old_keys, new_keys;
  if (before_key) {
    if (LONG code = SubkeysOf(before, before_key, &old_keys)) return code;
  }
  if (LONG code = SubkeysOf(after, after_key, &new_keys)) return code;
  for (const auto& [lowered, name] : new_keys) {
    const std::string sub_path = path.empty() ? name : path + "\\" + name;
    std::int64_t old_sub = 0, new_sub = 0;
    if (LONG code = after->FindKey(after_key, KeyPath{name}, &new_sub)) return code;
    if (old_keys.count(lowered)) {
      if (LONG code = before->FindKey(before_key, KeyPath{name}, &old_sub)) return code;
    } else {
      HiveDifference difference;
      difference.kind = HiveDifference::kKeyAdded;
      difference.key = sub_path;
      observer(difference);
    }
    if (LONG code = CompareKeys(before, old_sub, after, new_sub, sub_path, observer)) return code;
  }
  for (const auto& [lowered, name] : old_keys) {
    if (new_keys.count(lowered)) continue;
    HiveDifference difference;
    difference.kind = HiveDifference::kKeyRemoved;
    difference.key = path.empty() ? name : path + "\\" + name;
    observer(difference);
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG CompareHives(Hive* before, Hive* after, const std::function<void(const HiveDifference&)>& observer) {
  return CompareKeys(before, before ? Hive::kRootKey : 0, after, Hive::kRootKey, "", observer);
}

}  // namespace platform

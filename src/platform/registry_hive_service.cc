// The registry service over the hive files: predefined roots, key handles and the open hives.
//
// Hive files live in the platform's "registry" folder: machine.hive (HKEY_LOCAL_MACHINE, and
// HKEY_CLASSES_ROOT as its key SOFTWARE\Classes), users.hive (HKEY_USERS) and user-<uid>.hive
// (HKEY_CURRENT_USER of the effective user). Reads never create a hive file; writes do. A stand-in
// service keeps HKEY_CURRENT_USER in another file and writes no other hive.
//
// Open hives are kept per process and dropped when a test points the platform at another root.
// A process that forks does not use its parent's SQLite connections: the child opens its own and
// leaves the inherited ones untouched, as SQLite requires.
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/registry_hive.h"
#include "platform/registry_service.h"
#include "platform/settings.h"

// An open key: the hive it lives in, the key's id there, and the rights it was opened with.
struct RegistryKeyHandle {
  std::shared_ptr<platform::Hive> hive;
  std::int64_t key = 0;
  REGSAM access = 0;
  pid_t opened_in = 0;  // the process whose connection `hive` is
};

namespace platform {

namespace {

std::string CurrentUserHiveName() { return "user-" + std::to_string(::geteuid()) + ".hive"; }

// Rights that change a key or its values.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000 /* DELETE */ |
                                0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

// Keeps a SQLite connection of another process alive and untouched for the rest of this one.
void Abandon(std::shared_ptr<Hive> hive) {
  if (hive) new std::shared_ptr<Hive>(std::move(hive));  // intentionally never freed
}

// The key a call names: the hive, the key's id, and the rights the caller holds on it.
struct Target {
  std::shared_ptr<Hive> hive;
  std::int64_t key = 0;
  REGSAM access = 0;
};

class HiveRegistryService : public RegistryService {
 public:
  HiveRegistryService() = default;
  // HKEY_CURRENT_USER is the hive at `current_user_hive`, the only hive this service writes.
  explicit HiveRegistryService(const std::string& current_user_hive) : current_user_hive_(current_user_hive) {}

  LONG OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) override;
  LONG CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access, HKEY* result,
                 DWORD* disposition) override;
  LONG CloseKey(HKEY key) override;
  LONG SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) override;
  LONG QueryValue(HKEY key, const char* name, DWORD* type, std::string* data) override;
  LONG EnumKey(HKEY key, DWORD index, std::string* name, std::string* key_class,
               std::uint64_t* last_write_time) override;
  LONG EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) override;
  LONG QueryInfoKey(HKEY key, std::string* key_class, RegKeyInfo* info) override;
  LONG DeleteValue(HKEY key, const char* name) override;
  LONG DeleteKey(HKEY key, const char* sub_key) override;

 private:
  // Finds the hive and key that `key` names. `for_write` lets a missing hive file (and the classes
  // key of HKEY_CLASSES_ROOT) be created.
  LONG Resolve(HKEY key, bool for_write, Target* target);
  // The open hive of the file at `path`, opened (or, `for_write`, created) when needed.
  LONG GetHive(const std::string& path, bool for_write, std::shared_ptr<Hive>* hive);
  HKEY NewHandle(const std::shared_ptr<Hive>& hive, std::int64_t key, REGSAM access);
  // False when this service keeps its writes to one hive and `target` is in another.
  bool MayWrite(const Target& target) const {
    return current_user_hive_.empty() || target.hive->path() == current_user_hive_;
  }

  const std::string current_user_hive_;
  std::mutex mutex_;
  unsigned generation_ = 0;
  pid_t pid_ = 0;
  std::map<std::string, std::shared_ptr<Hive>> hives_;  // by path
  std::unordered_set<HKEY> handles_;                    // live handles given out
};

LONG HiveRegistryService::GetHive(const std::string& path, bool for_write, std::shared_ptr<Hive>* hive) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation_ != Settings::Generation() || pid_ != ::getpid()) {
    if (pid_ != ::getpid()) {
      for (auto& [cached_path, cached] : hives_) Abandon(std::move(cached));
    }
    hives_.clear();
    generation_ = Settings::Generation();
    pid_ = ::getpid();
  }
  auto found = hives_.find(path);
  if (found != hives_.end()) {
    *hive = found->second;
    return ERROR_SUCCESS;
  }
  std::unique_ptr<Hive> opened;
  LONG code = Hive::Open(path, for_write, &opened);
  if (code != ERROR_SUCCESS) return code;
  *hive = std::shared_ptr<Hive>(std::move(opened));
  hives_[path] = *hive;
  return ERROR_SUCCESS;
}

LONG HiveRegistryService::Resolve(HKEY key, bool for_write, Target* target) {
  if (DWORD root = RegKeyToValue(key)) {
    std::string file_name;
    switch (root) {
      case 0x80000000u:  // HKEY_CLASSES_ROOT
      case 0x80000002u:  // HKEY_LOCAL_MACHINE
        file_name = "machine.hive";
        break;
      case 0x80000001u:  // HKEY_CURRENT_USER
        if (!current_user_hive_.empty()) {
          if (LONG code = GetHive(current_user_hive_, for_write, &target->hive)) return code;
          target->access = KEY_ALL_ACCESS;
          target->key = Hive::kRootKey;
          return ERROR_SUCCESS;
        }
        file_name = CurrentUserHiveName();
        break;
      case 0x80000003u:  // HKEY_USERS
        file_name = "users.hive";
        break;
      default:
        return ERROR_INVALID_HANDLE;
    }
    if (!current_user_hive_.empty()) for_write = false;  // a stand-in makes no other hive file
    std::string folder = Settings::ServiceFolder("registry");
    if (folder.empty()) return for_write ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    if (LONG code = GetHive(folder + "/" + file_name, for_write, &target->hive)) return code;
    target->access = KEY_ALL_ACCESS;
    target->key = Hive::kRootKey;
    if (root != 0x80000000u) return ERROR_SUCCESS;
    KeyPath classes{"SOFTWARE", "Classes"};
    if (!for_write || !target->hive->writable()) return target->hive->FindKey(Hive::kRootKey, classes, &target->key);
    bool created = false;
    return target->hive->CreateKey(Hive::kRootKey, classes, std::string(), &target->key, &created);
  }
  std::string inherited_path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key || handles_.count(key) == 0) return ERROR_INVALID_HANDLE;
    if (key->opened_in == ::getpid()) {
      *target = Target{key->hive, key->key, key->access};
      return ERROR_SUCCESS;
    }
    inherited_path = key->hive->path();
  }
  // A handle inherited through fork: this process opens the hive for itself.
  std::shared_ptr<Hive> reopened;
  if (LONG code = GetHive(inherited_path, for_write, &reopened)) return code;
  std::lock_guard<std::mutex> lock(mutex_);
  if (handles_.count(key) == 0) return ERROR_INVALID_HANDLE;
  if (key->opened_in != ::getpid()) {
    Abandon(std::move(key->hive));
    key->hive = reopened;
    key->opened_in = ::getpid();
  }
  *target = Target{key->hive, key->key, key->access};
  return ERROR_SUCCESS;
}

HKEY HiveRegistryService::NewHandle(const std::shared_ptr<Hive>& hive, std::int64_t key, REGSAM access) {
  HKEY handle = new RegistryKeyHandle{hive, key, access, ::getpid()};
  std::lock_guard<std::mutex> lock(mutex_);
  handles_.insert(handle);
  return handle;
}

LONG HiveRegistryService::OpenKey(HKEY key, const char* sub_key, REGSAM access, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath path;
  if (LONG code = ParseKeyPath(sub_key, &path)) return code;
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  std::int64_t found = 0;
  if (LONG code = target.hive->FindKey(target.key, path, &found)) return code;
  if ((access & kWriteRights) && !target.hive->writable()) return ERROR_ACCESS_DENIED;
  *result = NewHandle(target.hive, found, access);
  return ERROR_SUCCESS;
}

LONG HiveRegistryService::CreateKey(HKEY key, const char* sub_key, const char* key_class, REGSAM access,
                                    HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  KeyPath path;
  if (LONG code = ParseKeyPath(sub_key, &path)) return code;
  Target target;
  if (LONG code = Resolve(key, true, &target)) return code;
  // An existing key opens as RegOpenKeyEx would; only a missing one needs the right to create.
  std::int64_t found = 0;
  bool created = false;
  LONG code = target.hive->FindKey(target.key, path, &found);
  if (code == ERROR_FILE_NOT_FOUND) {
    if (!target.hive->writable() || !(target.access & KEY_CREATE_SUB_KEY) || !MayWrite(target)) {
      return ERROR_ACCESS_DENIED;
    }
    code = target.hive->CreateKey(target.key, path, key_class ? key_class : "", &found, &created);
  }
  if (code != ERROR_SUCCESS) return code;
  if ((access & kWriteRights) && !target.hive->writable()) return ERROR_ACCESS_DENIED;
  *result = NewHandle(target.hive, found, access);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG HiveRegistryService::CloseKey(HKEY key) {
  if (RegKeyToValue(key)) return ERROR_SUCCESS;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!key || handles_.erase(key) == 0) return ERROR_INVALID_HANDLE;
  if (key->opened_in != ::getpid()) Abandon(std::move(key->hive));
  lock.unlock();
  delete key;
  return ERROR_SUCCESS;
}

LONG HiveRegistryService::SetValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size) {
  std::string value_name = name ? name : "";
  if (value_name.size() > kRegMaxValueNameLength || size > kRegMaxValueSize || (!data && size)) {
    return ERROR_INVALID_PARAMETER;
  }
  Target target;
  if (LONG code = Resolve(key, true, &target)) return code;
  if (!(target.access & KEY_SET_VALUE) || !MayWrite(target)) return ERROR_ACCESS_DENIED;
  return target.hive->SetValue(target.key, value_name, type, data, size);
}

LONG HiveRegistryService::QueryValue(HKEY key, const char* name, DWORD* type, std::string* data) {
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return target.hive->GetValue(target.key, name ? name : "", type, data);
}

LONG HiveRegistryService::EnumKey(HKEY key, DWORD index, std::string* name, std::string* key_class,
                                  std::uint64_t* last_write_time) {
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!(target.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return target.hive->EnumKey(target.key, index, name, key_class, last_write_time);
}

LONG HiveRegistryService::EnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) {
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return target.hive->EnumValue(target.key, index, name, type, data);
}

LONG HiveRegistryService::QueryInfoKey(HKEY key, std::string* key_class, RegKeyInfo* info) {
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!(target.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return target.hive->GetInfo(target.key, info, key_class);
}

LONG HiveRegistryService::DeleteValue(HKEY key, const char* name) {
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!(target.access & KEY_SET_VALUE) || !MayWrite(target)) return ERROR_ACCESS_DENIED;
  return target.hive->DeleteValue(target.key, name ? name : "");
}

LONG HiveRegistryService::DeleteKey(HKEY key, const char* sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  KeyPath path;
  if (LONG code = ParseKeyPath(sub_key, &path)) return code;
  Target target;
  if (LONG code = Resolve(key, false, &target)) return code;
  if (!MayWrite(target)) return ERROR_ACCESS_DENIED;
  return target.hive->DeleteKey(target.key, path);
}

std::mutex default_mutex;
RegistryService* installed = nullptr;

}  // namespace

RegistryService* RegistryService::Default() {
  static RegistryService* const hives = new HiveRegistryService;  // lives as long as the process
  std::lock_guard<std::mutex> lock(default_mutex);
  return installed ? installed : hives;
}

void RegistryService::SetDefault(RegistryService* service) {
  std::lock_guard<std::mutex> lock(default_mutex);
  installed = service;
}

std::string CurrentUserHivePath() {
  const std::string folder = Settings::ServiceFolder("registry");
  return folder.empty() ? folder : folder + "/" + CurrentUserHiveName();
}

std::unique_ptr<RegistryService> NewCurrentUserStandIn(const std::string& current_user_hive) {
  return std::make_unique<HiveRegistryService>(current_user_hive);
}

}  // namespace platform
